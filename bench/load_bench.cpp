// Loading against the number of objects: reading and checking a game's files, and that plus
// building its scene into a started world. Both should grow in step with the objects.
#include "bench/support.h"
#include "platform/declare.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace mk {
namespace {

constexpr int kVolumes = 20;

void BM_LoadGame(benchmark::State& state) {
  bench::GameFolder folder(bench::rowScene(static_cast<int>(state.range(0)), kVolumes));
  registerAllClasses();
  for (auto _ : state) benchmark::DoNotOptimize(loadGame(folder.gameFile()));
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadGame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadAndStart(benchmark::State& state) {
  bench::GameFolder folder(bench::rowScene(static_cast<int>(state.range(0)), kVolumes));
  for (auto _ : state) {
    auto level = std::make_unique<bench::Level>(loadGame(folder.gameFile()));
    benchmark::DoNotOptimize(level->world->objectCount());
    state.PauseTiming();  // the world's teardown is not part of the load
    level.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadAndStart)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mk
