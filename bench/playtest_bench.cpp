// The machine player's searches over every level of the demo and of the playtest fixtures: how long
// they take, and how many frames of the real simulation they play a second (the plays, each from its
// level's start, are nearly all of the work).
#include "bench/support.h"

#include "host/playtest/playtest.h"
#include "platform/declare.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace mk {
namespace {

// Every level of the game, one after another, per iteration.
void search(benchmark::State& state, const std::string& gameFile) {
  registerAllClasses();
  const auto game = loadGame(gameFile);
  const std::vector<std::string> levels = levelScenes(*game);
  PlaytestOptions options;
  long frames = 0, plays = 0;
  for (auto _ : state)
    for (const std::string& scene : levels) {
      const LevelOutcome o = playtestLevel(game, scene, options);
      frames += o.result.frames;
      plays += o.result.plays;
      benchmark::DoNotOptimize(o.result.won);
    }
  state.SetLabel(fmt::format("{} levels", levels.size()));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["plays"] = benchmark::Counter(static_cast<double>(plays), benchmark::Counter::kAvgIterations);
}

void BM_PlaytestDemo(benchmark::State& state) { search(state, bench::demoGameFile()); }
void BM_PlaytestFixtures(benchmark::State& state) {
  search(state, std::string(MK_SOURCE_DIR) + "/tests/fixtures/playtest/game.json");
}
BENCHMARK(BM_PlaytestDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaytestFixtures)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mk
