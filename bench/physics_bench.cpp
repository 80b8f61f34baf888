// A physics step against the number of trigger volumes. With one body walking along the row, a step
// should cost what overlaps, not what is in the scene; with nothing moving, next to nothing, at any
// number of volumes. The first step of a level puts every collider into the broadphase.
#include "bench/support.h"

#include <benchmark/benchmark.h>

namespace mk {
namespace {

constexpr float kStride = 0.1f;  // the walker's move per step: 5 m/s at 50 steps a second

void BM_PhysicsStepWalking(benchmark::State& state) {
  const int volumes = static_cast<int>(state.range(0));
  bench::Level level(gameFromScene(bench::rowScene(0, volumes)));
  SceneObject& walker = *level.world->findById("walker");
  PhysicsWorld& physics = level.world->physics();
  const float length = bench::rowLength(volumes);
  std::vector<TriggerReport> reports;
  double reported = 0;
  float x = 0;
  for (auto _ : state) {
    x = x + kStride > length ? 0 : x + kStride;
    walker.setPosition({x, 1, 0});
    reports.clear();
    physics.step(static_cast<float>(World::kFixedStep), reports);
    reported += static_cast<double>(reports.size());
  }
  state.counters["volumes"] = volumes;
  state.counters["reports"] = benchmark::Counter(reported, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepWalking)->Arg(20)->Arg(200)->Arg(2000)->Arg(8000);

void BM_PhysicsStepAtRest(benchmark::State& state) {
  const int volumes = static_cast<int>(state.range(0));
  bench::Level level(gameFromScene(bench::rowScene(0, volumes)));
  SceneObject& walker = *level.world->findById("walker");
  walker.setPosition({5, 1, 0});  // inside the first volume: one pair stays
  PhysicsWorld& physics = level.world->physics();
  std::vector<TriggerReport> reports;
  for (auto _ : state) {
    reports.clear();
    physics.step(static_cast<float>(World::kFixedStep), reports);
  }
  state.counters["volumes"] = volumes;
}
BENCHMARK(BM_PhysicsStepAtRest)->Arg(20)->Arg(200)->Arg(2000)->Arg(8000);

void BM_PhysicsFirstStep(benchmark::State& state) {
  const int volumes = static_cast<int>(state.range(0));
  const auto game = gameFromScene(bench::rowScene(0, volumes));
  std::vector<TriggerReport> reports;
  for (auto _ : state) {
    state.PauseTiming();
    auto level = std::make_unique<bench::Level>(game);
    reports.clear();
    state.ResumeTiming();
    level->world->physics().step(static_cast<float>(World::kFixedStep), reports);
    state.PauseTiming();
    level.reset();
    state.ResumeTiming();
  }
  state.counters["volumes"] = volumes;
}
BENCHMARK(BM_PhysicsFirstStep)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mk
