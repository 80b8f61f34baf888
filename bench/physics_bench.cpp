// A physics step against the number of trigger volumes. With one body walking along the row, a step
// should cost what overlaps, not what is in the scene; with nothing moving, next to nothing, at any
// number of volumes. The first step of a level puts every collider into the broadphase; a few steps
// later the broadphase's static tree is rebuilt.
#include "bench/support.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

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

// A level's first ten seconds of steps, the walker walking from its start: every collider into the
// broadphase, the boxes moving to its static tree a few steps later and the tree rebuilt balanced.
void BM_PhysicsFirstSteps(benchmark::State& state) {
  const int volumes = static_cast<int>(state.range(0));
  const int steps = static_cast<int>(state.range(1));
  const auto game = gameFromScene(bench::rowScene(0, volumes));
  std::vector<TriggerReport> reports;
  double reported = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto level = std::make_unique<bench::Level>(game);
    SceneObject& walker = *level->world->findById("walker");
    PhysicsWorld& physics = level->world->physics();
    state.ResumeTiming();
    float x = 0;
    for (int i = 0; i < steps; ++i) {
      x += kStride;
      walker.setPosition({x, 1, 0});
      reports.clear();
      physics.step(static_cast<float>(World::kFixedStep), reports);
      reported += static_cast<double>(reports.size());
    }
    state.PauseTiming();
    level.reset();
    state.ResumeTiming();
  }
  state.counters["volumes"] = volumes;
  state.counters["reports"] = benchmark::Counter(reported, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsFirstSteps)->Args({2000, 500})->Args({8000, 500})->Unit(benchmark::kMillisecond);

// Bullet's tree of the row's boxes, inserted in a fixed scattered order, as the broadphase's static
// tree holds them before its rebuild.
void fillRowTree(btDbvt& tree, int volumes) {
  std::vector<int> order(static_cast<std::size_t>(volumes));
  std::iota(order.begin(), order.end(), 0);
  std::uint32_t r = 12345;
  for (std::size_t i = order.size(); i > 1; --i) {
    r = r * 1103515245u + 12345u;
    std::swap(order[i - 1], order[(r >> 8) % i]);
  }
  const btVector3 half(2.04f, 2.04f, 1.04f);  // the box with Bullet's margin
  for (int i : order) tree.insert(btDbvtVolume::FromCE(btVector3(5.0f * static_cast<float>(i + 1), 1, 0), half), nullptr);
}

// The static tree's rebuild against the size below which it pairs leaves bottom up (Bullet's
// default is 128).
void BM_StaticTreeRebuild(benchmark::State& state) {
  const int volumes = static_cast<int>(state.range(0));
  const int bottomUp = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<btDbvt>();
    fillRowTree(*tree, volumes);
    state.ResumeTiming();
    tree->optimizeTopDown(bottomUp);
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StaticTreeRebuild)->ArgsProduct({{2000, 8000}, {128, 32, 8, 4, 2}})->Unit(benchmark::kMillisecond);

// A walker-sized box asked of the rebuilt tree, at places along the whole row.
void BM_StaticTreeQuery(benchmark::State& state) {
  const int volumes = static_cast<int>(state.range(0));
  const int bottomUp = static_cast<int>(state.range(1));
  btDbvt tree;
  fillRowTree(tree, volumes);
  tree.optimizeTopDown(bottomUp);
  struct Count final : btDbvt::ICollide {
    long found = 0;
    void Process(const btDbvtNode*) override { ++found; }
  } count;
  const float length = bench::rowLength(volumes);
  int k = 0;
  for (auto _ : state) {
    const float x = length * static_cast<float>(k++ % 4096) / 4096.0f;
    tree.collideTV(tree.m_root, btDbvtVolume::FromMM(btVector3(x - 0.5f, 0, -0.5f), btVector3(x + 0.5f, 2, 0.5f)), count);
  }
  benchmark::DoNotOptimize(count.found);
}
BENCHMARK(BM_StaticTreeQuery)->ArgsProduct({{2000, 8000}, {128, 32, 8, 4, 2}});

}  // namespace
}  // namespace mk
