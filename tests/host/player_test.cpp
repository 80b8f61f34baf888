// The player framework: keys, the use action, enemies and their dead bodies, pooled sounds.
#include "platform/declare.h"
#include "platform/player.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::Harness;

class Takeable final : public Component {
 public:
  int taken = 0;
  std::string by;
  void PickUpItem(SceneObject* user) {
    ++taken;
    by = user ? user->id() : "";
  }
  void Died() { ++deaths; }
  int deaths = 0;
  static void declare(Declare<Takeable>& d) {
    d.field("taken", &Takeable::taken).op("PickUpItem", &Takeable::PickUpItem).op("Died", &Takeable::Died);
  }
};

struct Register {
  Register() {
    registerAllClasses();
    Registry::instance().add<Takeable>("Takeable");
  }
} registered;

constexpr const char* kRoom = R"({"objects": [
  {"id": "player", "tag": "Player", "body": "kinematic", "collider": {"capsule": {"radius": 0.4, "height": 1.8}},
   "components": [{"type": "Player"}],
   "children": [{"id": "view", "position": [0, 0.7, 0], "components": [{"type": "MainCamera", "player": "player"}]}]},
  {"id": "chest", "tag": "Usable", "position": [0, 0.7, 2], "components": [{"type": "Takeable"}],
   "children": [{"id": "lid", "collider": {"box": [1, 1, 1]}}]},
  {"id": "far", "tag": "Usable", "position": [0, 0.7, -3.6], "collider": {"box": [1, 1, 1]}, "components": [{"type": "Takeable"}]},
  {"id": "tally", "components": [{"type": "Takeable"}]},
  {"id": "corpse", "active": false, "tag": "Dead"},
  {"id": "zombie", "tag": "Flesh", "position": [5, 0, 5],
   "components": [{"type": "Enemy", "hitPoints": 50, "deadBody": "corpse", "onDie": [{"target": "tally", "call": "Takeable.Died"}]}]}]})";

TEST(Player, KeyInventoryHoldsEachNameOnceAndComparesExactly) {
  Harness h(kRoom);
  Player* p = findPlayer(h.world());
  ASSERT_TRUE(p);
  p->addKey("Key1");
  p->addKey("Key1");
  EXPECT_EQ(p->keys().size(), 1u);
  EXPECT_TRUE(p->hasKey("Key1"));
  EXPECT_FALSE(p->hasKey("key1"));
  EXPECT_FALSE(p->hasKey("Key"));
}

TEST(Player, UseActionReachesTheUsableParentOfTheColliderHitWithinThreeUnits) {
  Harness h(kRoom);
  h.world().useAction();  // the lid's near face is 1.5 ahead: the chest receives it
  EXPECT_EQ(h.get<Takeable>("chest").taken, 1);
  EXPECT_EQ(h.get<Takeable>("chest").by, "player");
  h.obj("view").setRotation(eulerDegrees({0, 180, 0}));
  h.world().useAction();  // the far box's face is 3.1 behind: out of reach
  EXPECT_EQ(h.get<Takeable>("far").taken, 0);
  h.obj("far").setPosition({0, 0.7f, -3.4f});  // 2.9 away
  h.world().useAction();
  EXPECT_EQ(h.get<Takeable>("far").taken, 1);
}

TEST(Player, EnemyDiesOnceOnTheHitThatTakesItToZeroAndLeavesItsDeadBody) {
  Harness h(kRoom);
  Enemy& e = h.get<Enemy>("zombie");
  e.damage(20);
  EXPECT_EQ(h.get<Takeable>("tally").deaths, 0);
  e.damage(30);  // exactly 0
  e.damage(30);
  h.frames(1);
  EXPECT_EQ(h.get<Takeable>("tally").deaths, 1);
  EXPECT_FALSE(h.find("zombie"));
  auto bodies = h.world().findWithTag("Dead");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]->position(), Vec3(5, 0, 5));
}

TEST(Player, PositionalSoundsAreCountedWithTheirSettings) {
  Harness h(kRoom);
  std::ostringstream trace;
  h.rec().setOutput(&trace);
  h.world().playPositional({Sound{"key.wav"}, {1, 2, 3}, 0.75f, 1, 1, 1, 500});
  EXPECT_EQ(h.rec().sounds["key.wav"], 1);
  EXPECT_NE(trace.str().find(R"("volume":0.75,"spatialBlend":1.0,"pitch":1.0,"minDistance":1.0,"maxDistance":500.0)"), std::string::npos)
      << trace.str();
}

}  // namespace
}  // namespace mk
