// The machine player's search over each level of the demo and of the playtest fixtures: how long a
// search takes, and how many frames of the real simulation it plays a second (its plays, replayed
// from the level's start, are nearly all of its work).
#include "bench/support.h"

#include "host/playtest/playtest.h"
#include "platform/declare.h"

#include <benchmark/benchmark.h>

namespace mk {
namespace {

void search(benchmark::State& state, const std::string& gameFile) {
  registerAllClasses();
  const auto game = loadGame(gameFile);
  const std::vector<std::string> levels = levelScenes(*game);
  const std::string scene = levels.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(scene);
  PlaytestOptions options;
  long frames = 0, plays = 0;
  for (auto _ : state) {
    const LevelOutcome o = playtestLevel(game, scene, options);
    frames += o.result.frames;
    plays += o.result.plays;
    benchmark::DoNotOptimize(o.result.won);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["plays"] = benchmark::Counter(static_cast<double>(plays), benchmark::Counter::kAvgIterations);
}

void BM_PlaytestDemoLevel(benchmark::State& state) { search(state, bench::demoGameFile()); }
void BM_PlaytestFixtureLevel(benchmark::State& state) {
  search(state, std::string(MK_SOURCE_DIR) + "/tests/fixtures/playtest/game.json");
}

// One case per level of the game, however many it has.
void everyLevel(benchmark::internal::Benchmark* b, const std::string& gameFile) {
  registerAllClasses();
  const auto game = loadGame(gameFile);
  for (std::size_t i = 0; i < levelScenes(*game).size(); ++i) b->Arg(static_cast<int>(i));
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PlaytestDemoLevel)->Apply([](benchmark::internal::Benchmark* b) { everyLevel(b, bench::demoGameFile()); });
BENCHMARK(BM_PlaytestFixtureLevel)->Apply([](benchmark::internal::Benchmark* b) {
  everyLevel(b, std::string(MK_SOURCE_DIR) + "/tests/fixtures/playtest/game.json");
});

}  // namespace
}  // namespace mk
