// A short command as a whole process, beside a trivial program started the same way: the difference
// is what missionkit's own start costs (the dynamic loader, the class registration, the command
// line), and reading a scenario, which every `run` does before its first frame.
#include "host/scenarios/runner.h"
#include "platform/declare.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace mk {
namespace {

// Starts the program with its output thrown away and waits for it; a failure stops the benchmark.
void startAndWait(benchmark::State& state, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  const bool ran = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
                   WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  if (!ran) state.SkipWithError(("could not run " + args[0]).c_str());
}

// `true` from coreutils: what starting any dynamically linked program costs here.
void BM_TrivialProgram(benchmark::State& state) {
  for (auto _ : state) startAndWait(state, {"/bin/true"});
}
BENCHMARK(BM_TrivialProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MissionkitVersion(benchmark::State& state) {
  for (auto _ : state) startAndWait(state, {MK_MISSIONKIT, "--version"});
}
BENCHMARK(BM_MissionkitVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

// The campaign (three runs of the demo game) played from start to end.
void BM_MissionkitRunCampaign(benchmark::State& state) {
  for (auto _ : state) startAndWait(state, {MK_MISSIONKIT, "run", MK_SOURCE_DIR "/scenarios/campaign.json"});
}
BENCHMARK(BM_MissionkitRunCampaign)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading and checking a scenario in the process: its files, the games it names and every step.
void BM_ReadScenario(benchmark::State& state) {
  registerAllClasses();
  const std::string file = MK_SOURCE_DIR "/scenarios/" + std::string(state.range(0) == 0 ? "campaign" : "demo") + ".json";
  for (auto _ : state) benchmark::DoNotOptimize(loadScenario(file));
  state.SetLabel(state.range(0) == 0 ? "campaign" : "demo");
}
BENCHMARK(BM_ReadScenario)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mk
