// A frame of a level with 50 enemies, chasing the player along the navigation mesh (around walls,
// into one another) and at rest (no sight range: they stand where the level put them). The chase
// should cost less than the frame it runs in: within 2x of the same level at rest.
#include "bench/support.h"

#include <benchmark/benchmark.h>

namespace mk {
namespace {

constexpr int kEnemies = 50;
// Frames played before the level starts again: the enemies are still on their way after that long.
constexpr int kFramesPerRound = 300;

// A floor, a row of walls across it with gaps, the player behind them and the enemies in a block
// beyond, 30 units away.
nlohmann::json chaseScene(float sightRange) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back({{"id", "floor"}, {"position", {0, -0.5, 0}}, {"collider", {{"box", {80, 1, 80}}}}});
  for (int i = 0; i < 8; ++i)
    objects.push_back(
        {{"id", "wall" + std::to_string(i)}, {"position", {-28 + 8 * i, 1.5, 0}}, {"collider", {{"box", {6, 3, 0.4}}}}});
  objects.push_back(
      {{"id", "player"},
       {"tag", "Player"},
       {"position", {0, 1, -15}},
       {"body", "kinematic"},
       {"collider", {{"capsule", {{"radius", 0.4}, {"height", 1.8}}}}},
       {"components", {{{"type", "Player"}}}},
       {"children",
        {{{"id", "view"}, {"position", {0, 0.7, 0}}, {"components", {{{"type", "MainCamera"}, {"player", "player"}}}}}}}});
  for (int i = 0; i < kEnemies; ++i)
    objects.push_back({{"id", "zombie" + std::to_string(i)},
                       {"tag", "Flesh"},
                       {"position", {-12 + 2.5f * static_cast<float>(i % 10), 1, 15 + 2.5f * static_cast<float>(i / 10)}},
                       {"body", "kinematic"},
                       {"collider", {{"capsule", {{"radius", 0.4}, {"height", 1.8}}}}},
                       {"components", {{{"type", "Enemy"}, {"sightRange", sightRange}, {"speed", 2}}}}});
  return {{"name", "chase"}, {"objects", objects}};
}

void frames(benchmark::State& state, float sightRange) {
  const auto game = gameFromScene(chaseScene(sightRange));
  std::unique_ptr<bench::Level> level;
  int played = kFramesPerRound;
  for (auto _ : state) {
    if (played == kFramesPerRound) {
      state.PauseTiming();
      level = std::make_unique<bench::Level>(game);
      played = 0;
      state.ResumeTiming();
    }
    level->world->runFrame();
    ++played;
  }
  state.counters["enemies"] = kEnemies;
}

void BM_FrameEnemiesChasing(benchmark::State& state) { frames(state, 100); }
void BM_FrameEnemiesAtRest(benchmark::State& state) { frames(state, 0); }
BENCHMARK(BM_FrameEnemiesAtRest);
BENCHMARK(BM_FrameEnemiesChasing);

}  // namespace
}  // namespace mk
