// A frame of each demo scene, played from its start: the whole frame loop of a small level.
#include "bench/support.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace mk {
namespace {

void BM_DemoSceneFrame(benchmark::State& state) {
  auto game = loadGame(bench::demoGameFile());
  const int index = static_cast<int>(state.range(0));
  bench::Level level(game, index);
  state.SetLabel(game->scenes[static_cast<std::size_t>(index)].name);
  long frames = 0;
  for (auto _ : state) {
    level.world->runFrame();
    if ((++frames & 4095) == 0) level.recorder.logLines.clear();  // a long run's log would only grow
  }
}

// One case per scene of the demo's build list, however long it grows.
void everyScene(benchmark::internal::Benchmark* b) {
  std::ifstream in(bench::demoGameFile());
  const auto game = nlohmann::json::parse(in);
  for (int i = 0; i < static_cast<int>(game.at("scenes").size()); ++i) b->Arg(i);
}
BENCHMARK(BM_DemoSceneFrame)->Apply(everyScene);

}  // namespace
}  // namespace mk
