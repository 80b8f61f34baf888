// Enemies that come for the player (tests/fixtures/chase): around a wall, never through it; held by
// a closed door and let in by an open one; standing still while the game is paused; the player's
// health, its display, the death and what it switches on.
#include "host/physics/navigation.h"
#include "host/player/walking.h"
#include "platform/player.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mk {
namespace {

using testing::Harness;

constexpr const char* kGame = "tests/fixtures/chase/game.json";

struct Registered {
  Registered() { registerAllClasses(); }
} registered;

// Whether the zombie's capsule (radius 0.4) overlaps a box given by its centre and half sizes across the ground.
bool inside(Vec3 p, Vec3 centre, Vec3 half) {
  return std::abs(p.x - centre.x) < half.x + 0.4f - 1e-3f && std::abs(p.z - centre.z) < half.z + 0.4f - 1e-3f;
}

TEST(Enemies, ComeAroundAWallNeverThroughItAndHitThePlayerToDeath) {
  auto h = Harness::fromGame(kGame, "wall");
  SceneObject& zombie = h->obj("zombie");
  Player& player = h->get<Player>("player");
  EXPECT_EQ(h->get<Text>("health").text(), "Health = 30");
  float widest = 0;
  for (int f = 0; f < 60 * 15 && !player.dead(); ++f) {
    h->frames(1);
    const Vec3 p = zombie.position();
    ASSERT_FALSE(inside(p, {0, 0, 5}, {5, 0, 0.2f})) << "frame " << f << ": in the wall at " << p.x << ", " << p.z;
    widest = std::max(widest, std::abs(p.x));
  }
  EXPECT_GT(widest, 5.0f) << "it went around the wall's end, now at " << zombie.position().x << ", " << zombie.position().z;
  EXPECT_TRUE(player.dead()) << "at " << zombie.position().x << ", " << zombie.position().z;
  EXPECT_LE(player.health, 0);
  EXPECT_EQ(h->get<Text>("health").text(), "Health = 0");
  EXPECT_TRUE(h->obj("failed").active()) << "the death switches on the level's failure";
  // Dead, the player is hit no more.
  const float left = player.health;
  h->frames(120);
  EXPECT_EQ(player.health, left);
}

TEST(Enemies, StopAtAClosedDoorAndComeInWhenItIsOpen) {
  auto h = Harness::fromGame(kGame, "door");
  SceneObject& zombie = h->obj("zombie");
  Player& player = h->get<Player>("player");
  for (int f = 0; f < 60 * 8; ++f) {
    h->frames(1);
    ASSERT_GT(zombie.position().z, 4.05f + 0.4f - 1e-3f) << "frame " << f << ": past the closed door";
  }
  EXPECT_LT(glm::length(zombie.position() - Vec3{0, 1, 4.6f}), 1.5f) << "it waits at the door";
  EXPECT_EQ(player.health, 30);
  // The door swings open (as the interaction ray opens it), out of its doorway: in it comes.
  callOperation(h->obj("door"), "DoorScript", "ChangeDoorState", {});
  for (int f = 0; f < 60 * 8 && player.health == 30; ++f) h->frames(1);
  EXPECT_LT(player.health, 30);
  EXPECT_LT(zombie.position().z, 4.0f);
}

TEST(Enemies, StandStillWhileTheGameIsPausedAndByDefault) {
  auto h = Harness::fromGame(kGame, "wall");
  SceneObject& zombie = h->obj("zombie");
  h->frames(30);
  const Vec3 before = zombie.position();
  EXPECT_NE(before, (Vec3{0, 1, 9})) << "it has set off";
  h->world().setTimeScale(0);
  h->frames(60);
  EXPECT_EQ(zombie.position(), before);
  h->world().setTimeScale(1);
  // Without a sight range an enemy stands where the level put it, and no navigation is built.
  h->get<Enemy>("zombie").sightRange = 0;
  const Vec3 now = zombie.position();
  h->frames(60);
  EXPECT_EQ(zombie.position(), now);
}

// A level without a floor collider (as many a test level is) is walked on the plane of the walkers'
// feet: the zombie still goes around the wall.
TEST(Enemies, ComeAroundAWallInALevelWithoutAFloor) {
  testing::Harness h(R"({"name": "bare", "objects": [
    {"id": "player", "tag": "Player", "position": [0, 1, 0], "body": "kinematic",
     "collider": {"capsule": {"radius": 0.4, "height": 1.8}}, "components": [{"type": "Player", "health": 10}],
     "children": [{"id": "view", "position": [0, 0.7, 0], "components": [{"type": "MainCamera", "player": "player"}]}]},
    {"id": "wall", "position": [0, 1.5, 5], "collider": {"box": [10, 3, 0.4]}},
    {"id": "zombie", "tag": "Flesh", "position": [0, 1, 9], "body": "kinematic",
     "collider": {"capsule": {"radius": 0.4, "height": 1.8}},
     "components": [{"type": "Enemy", "sightRange": 30, "speed": 3, "attackRange": 1.2, "attackDamage": 10}]}]})");
  SceneObject& zombie = h.obj("zombie");
  Player& player = h.get<Player>("player");
  for (int f = 0; f < 60 * 15 && !player.dead(); ++f) {
    h.frames(1);
    ASSERT_FALSE(inside(zombie.position(), {0, 0, 5}, {5, 0, 0.2f})) << "frame " << f;
    ASSERT_NEAR(zombie.position().y, 1, 1e-5) << "it keeps its height where nothing lies below";
  }
  EXPECT_TRUE(player.dead()) << "at " << zombie.position().x << ", " << zombie.position().z;
}

TEST(Navigation, WaysGoAroundSolidsAndNotThroughClosedDoors) {
  // A floor, a wall across the whole of it with a one-unit doorway at x = 0, and a door in the doorway.
  const std::vector<SolidBox> solids = {{{0, -0.5f, 0}, glm::mat3(1), {10, 0.5f, 10}},
                                        {{-5.25f, 1.5f, 0}, glm::mat3(1), {4.75f, 1.5f, 0.2f}},
                                        {{5.25f, 1.5f, 0}, glm::mat3(1), {4.75f, 1.5f, 0.2f}}};
  const std::vector<SolidBox> doors = {{{0, 1, 0}, glm::mat3(1), {0.5f, 1, 0.05f}}};
  Navigation nav(solids, doors);
  ASSERT_FALSE(nav.empty());
  std::vector<Vec3> corners;
  ASSERT_TRUE(nav.way({0, 0, 5}, {0, 0, -5}, corners));
  ASSERT_FALSE(corners.empty());
  EXPECT_NEAR(corners.back().z, -5, 0.2f) << "through the open door";
  nav.setDoorClosed(0, true);
  ASSERT_TRUE(nav.way({0, 0, 5}, {0, 0, -5}, corners));
  EXPECT_GT(corners.back().z, 0) << "up to the closed door, not past it";
  nav.setDoorClosed(0, false);
  ASSERT_TRUE(nav.way({0, 0, 5}, {0, 0, -5}, corners));
  EXPECT_NEAR(corners.back().z, -5, 0.2f);
  // The same boxes give the same mesh.
  Navigation again(solids, doors);
  EXPECT_EQ(again.polygons(), nav.polygons());
  // Off the mesh, there is no way.
  EXPECT_FALSE(nav.way({50, 0, 50}, {0, 0, 0}, corners));
  EXPECT_TRUE(corners.empty());
}

}  // namespace
}  // namespace mk
