// The viewer's walking: WASD never takes the player's capsule into a static collider.
#include "viewer/walking.h"

#include "host/game.h"
#include "host/memory_store.h"
#include "host/recorder.h"
#include "host/world.h"

#include <gtest/gtest.h>

namespace mk::viewer {
namespace {

// The player (a capsule of radius 0.5 at the origin) faces a wall whose near side is at z = 2; a
// trigger and a dynamic body stand in the way on x.
constexpr const char* kScene = R"({"name": "walk", "objects": [
  {"id": "player", "position": [0, 1, 0], "collider": {"capsule": {"radius": 0.5, "height": 2}}, "components": [{"type": "Player"}]},
  {"id": "wall", "position": [0, 1.5, 3], "collider": {"box": [10, 3, 2]}},
  {"id": "floor", "position": [0, -0.5, 0], "collider": {"box": [40, 1, 40]}},
  {"id": "zone", "position": [-3, 1, 0], "collider": {"box": [2, 2, 2], "trigger": true}},
  {"id": "crate", "position": [3, 1, 0], "body": "dynamic", "collider": {"box": [1, 1, 1]}}]})";

struct WalkCase {
  const char* what;
  Vec3 step, expected;
};

class Walking : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walking, StopsShortOfStaticColliders) {
  const WalkCase& c = GetParam();
  auto game = gameFromScene(nlohmann::json::parse(kScene), "walk.json");
  MemoryStore store;
  Recorder rec;
  World world(game, store, rec);
  world.start("walk");
  const SceneObject& player = *world.findById("player");
  const Vec3 to = walkTo(world, player, c.step);
  EXPECT_NEAR(to.x, c.expected.x, 1e-5) << c.what;
  EXPECT_NEAR(to.y, c.expected.y, 1e-5) << c.what;
  EXPECT_NEAR(to.z, c.expected.z, 1e-5) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Walking,
    ::testing::Values(WalkCase{"free ahead, over the floor", {0, 0, 1}, {0, 1, 1}},
                      WalkCase{"into the wall", {0, 0, 1.6f}, {0, 1, 0}},
                      WalkCase{"along the wall: the blocked axis is dropped", {0.5f, 0, 1.6f}, {0.5f, 1, 0}},
                      WalkCase{"through a trigger volume", {-2.5f, 0, 0}, {-2.5f, 1, 0}},
                      WalkCase{"into a body: physics pushes it, not the walk", {2.5f, 0, 0}, {2.5f, 1, 0}}));

}  // namespace
}  // namespace mk::viewer
