// The player framework's feet, as `walk` and the viewer's keys move the player: stopped at the face
// of a wall, a closed door or an enemy, sliding along a wall, never by a trigger or a pushed body.
#include "host/player/walking.h"

#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "platform/declare.h"

#include "tests/support/param_names.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

// The player (a capsule of radius 0.5 at the origin) faces a wall whose near side is at z = 2; a
// trigger, a dynamic body and an enemy stand in the way on x; the player already stands in a post.
constexpr const char* kScene = R"({"name": "walk", "objects": [
  {"id": "player", "position": [0, 1, 0], "collider": {"capsule": {"radius": 0.5, "height": 2}}, "components": [{"type": "Player"}]},
  {"id": "wall", "position": [0, 1.5, 3], "collider": {"box": [10, 3, 2]}},
  {"id": "floor", "position": [0, -0.5, 0], "collider": {"box": [40, 1, 40]}},
  {"id": "post", "position": [0, 1, -0.2], "collider": {"box": [0.2, 2, 0.2]}},
  {"id": "zone", "position": [-3, 1, 0], "collider": {"box": [2, 2, 2], "trigger": true}},
  {"id": "crate", "position": [3, 1, 0], "body": "dynamic", "collider": {"box": [1, 1, 1]}},
  {"id": "zombie", "position": [0, 1, -5], "collider": {"capsule": {"radius": 0.5, "height": 2}}, "components": [{"type": "Enemy"}]},
  {"id": "wall2", "position": [10, 1.5, 3], "collider": {"box": [10, 3, 2]}}]})";

struct WalkCase {
  const char* what;
  Vec3 step, expected;
  const char* stoppedBy;
};

class Walking : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walking, StopsAtTheFaceOfWhatIsSolid) {
  registerAllClasses();
  const WalkCase& c = GetParam();
  auto game = gameFromScene(nlohmann::json::parse(kScene), "walk.json");
  MemoryStore store;
  Recorder rec;
  World world(game, store, rec);
  world.start("walk");
  SceneObject& player = *world.findById("player");
  const WalkStep step = walkStep(world, player, c.step);
  EXPECT_NEAR(step.to.x, c.expected.x, 1e-5);
  EXPECT_NEAR(step.to.y, c.expected.y, 1e-5);
  EXPECT_NEAR(step.to.z, c.expected.z, 1e-5);
  EXPECT_EQ(step.stoppedBy ? step.stoppedBy->id() : "", c.stoppedBy);
  // Stopped at a face, it stays there: a further step into it goes nowhere.
  if (!step.stoppedBy) return;
  player.setPosition(step.to);
  const WalkStep again = walkStep(world, player, c.step);
  EXPECT_NEAR(again.to.z, step.to.z, 1e-5);
  EXPECT_EQ(again.stoppedBy, step.stoppedBy);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Walking,
    ::testing::Values(WalkCase{"free ahead, over the floor", {0, 0, 1}, {0, 1, 1}, ""},
                      WalkCase{"into the wall: up to its face", {0, 0, 1.6f}, {0, 1, 1.5f}, "wall"},
                      WalkCase{"along the wall: slides", {0.5f, 0, 1.6f}, {0.5f, 1, 1.5f}, "wall"},
                      WalkCase{"through a trigger volume", {-2.5f, 0, 0}, {-2.5f, 1, 0}, ""},
                      WalkCase{"into a dynamic body: physics pushes it, not the walk", {2.5f, 0, 0}, {2.5f, 1, 0}, ""},
                      WalkCase{"out of what it stands in, into an enemy", {0, 0, -4.5f}, {0, 1, -4}, "zombie"},
                      WalkCase{"a step far longer than the player does not pass the wall", {0, 0, 50}, {0, 1, 1.5f}, "wall"},
                      WalkCase{"into two walls at once: the one listed last holds it", {5, 0, 1.6f}, {5, 1, 1.5f}, "wall2"}),
    [](const auto& info) { return testing::wordsOf(info.param.what); });

// Obstacles are seen where they stand now, whether or not a physics step has placed them since.
TEST(Walking, SeesWhatMovedSinceTheLastPhysicsStep) {
  registerAllClasses();
  auto game = gameFromScene(nlohmann::json::parse(kScene), "walk.json");
  MemoryStore store;
  Recorder rec;
  World world(game, store, rec);
  world.start("walk");
  SceneObject& player = *world.findById("player");
  SceneObject& wall = *world.findById("wall");
  std::vector<TriggerReport> reports;
  world.physics().step(static_cast<float>(World::kFixedStep), reports);

  wall.setPosition({0, 1.5f, 2});  // its near face now at z = 1
  WalkStep step = walkStep(world, player, {0, 0, 1.6f});
  EXPECT_NEAR(step.to.z, 0.5f, 1e-5);
  EXPECT_EQ(step.stoppedBy, &wall);

  wall.collider()->setEnabled(false);
  step = walkStep(world, player, {0, 0, 1.6f});
  EXPECT_NEAR(step.to.z, 1.6f, 1e-5);
  EXPECT_EQ(step.stoppedBy, nullptr);

  wall.collider()->setEnabled(true);
  world.physics().step(static_cast<float>(World::kFixedStep), reports);
  wall.setPosition({0, 1.5f, 30});  // placed there by the next step only
  step = walkStep(world, player, {0, 0, 1.6f});
  EXPECT_NEAR(step.to.z, 1.6f, 1e-5);
  EXPECT_EQ(step.stoppedBy, nullptr);
}

// A leaf swinging shut on the player is held where it was clear of them: the player is neither
// pushed through it nor left inside it. (A door's own component moves it each frame so; the test
// turns it a few degrees a frame about its hinge.)
TEST(Walking, ADoorSwingingIntoThePlayerIsHeld) {
  registerAllClasses();
  auto game = gameFromScene(nlohmann::json::parse(R"({"name": "swing", "objects": [
    {"id": "floor", "position": [0, -0.5, 0], "collider": {"box": [20, 1, 20]}},
    {"id": "player", "position": [0, 1, -0.5], "collider": {"capsule": {"radius": 0.4, "height": 1.8}},
     "components": [{"type": "Player"}],
     "children": [{"id": "view", "position": [0, 0.7, 0], "components": [{"type": "MainCamera", "player": "player"}]}]},
    {"id": "leaf", "tag": "Door", "position": [-1, 1, 0], "rotation": [0, 90, 0],
     "collider": {"box": [1.6, 2, 0.1], "center": [0.8, 0, 0]}}]})"),
                            "swing.json");
  MemoryStore store;
  Recorder rec;
  World world(game, store, rec);
  world.start("swing");
  SceneObject& leaf = *world.findById("leaf");
  SceneObject& player = *world.findById("player");
  const Vec3 stood = player.position();
  for (int f = 0; f < 60; ++f) {
    leaf.setLocalRotation(leaf.localRotation() * glm::angleAxis(glm::radians(-3.0f), Vec3{0, 1, 0}));
    world.runFrame();
  }
  EXPECT_NEAR(glm::length(player.position() - stood), 0, 1e-4) << "the player stands where they stood";
  const float yaw = glm::degrees(glm::eulerAngles(leaf.localRotation()).y);
  EXPECT_GT(yaw, 20) << "the leaf is held short of the player";
  // Once the player has walked away, it swings on.
  player.setPosition({3, 1, -5});
  for (int f = 0; f < 60; ++f) {
    leaf.setLocalRotation(leaf.localRotation() * glm::angleAxis(glm::radians(-3.0f), Vec3{0, 1, 0}));
    world.runFrame();
  }
  EXPECT_LT(glm::degrees(glm::eulerAngles(leaf.localRotation()).y), yaw - 20);
}

// Colliders set to ignore the player's (a key or a carried item) never stop it; and a step onto
// something no higher than kStepHeight lifts it, a higher one holds it.
TEST(Walking, PassesThroughIgnoredPairsAndStepsUpOnlyAStep) {
  registerAllClasses();
  auto game = gameFromScene(nlohmann::json::parse(R"({"name": "walk", "objects": [
    {"id": "floor", "position": [0, -0.5, 0], "collider": {"box": [20, 1, 20]}},
    {"id": "player", "position": [0, 0.9, 0], "collider": {"capsule": {"radius": 0.4, "height": 1.8}}, "components": [{"type": "Player"}]},
    {"id": "key", "position": [0, 1, 1.5], "collider": {"box": [0.5, 0.5, 0.5]}},
    {"id": "kerb", "position": [3, 0.1, 0], "collider": {"box": [1, 0.2, 4]}},
    {"id": "ledge", "position": [-3, 0.25, 0], "collider": {"box": [1, 0.5, 4]}}]})"),
                            "walk.json");
  MemoryStore store;
  Recorder rec;
  World world(game, store, rec);
  world.start("walk");
  SceneObject& player = *world.findById("player");
  EXPECT_EQ(walkStep(world, player, {0, 0, 2}).stoppedBy, world.findById("key"));
  world.ignoreCollision(*world.findById("key")->collider(), *player.collider());
  const WalkStep through = walkStep(world, player, {0, 0, 2});
  EXPECT_EQ(through.stoppedBy, nullptr);
  EXPECT_NEAR(through.to.z, 2, 1e-5);
  const WalkStep up = walkStep(world, player, {3, 0, 0});
  EXPECT_EQ(up.stoppedBy, nullptr);
  EXPECT_NEAR(up.to.y, 0.9f + 0.2f, 1e-5) << "onto the kerb";
  const WalkStep held = walkStep(world, player, {-3, 0, 0});
  EXPECT_EQ(held.stoppedBy, world.findById("ledge"));
  EXPECT_NEAR(held.to.y, 0.9f, 1e-5);
}

}  // namespace
}  // namespace mk
