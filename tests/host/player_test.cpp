// The player framework: keys, the use action, the weapon, enemies and their dead bodies, pooled sounds.
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/weapon.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mk {
namespace {

using testing::Harness;

// Apart from the level check, each test loads a small JSON scene into a Harness of its own, drives
// it by input, frames or direct calls, then reads component fields, sound counts and the trace.
// Takeable is the receiver whose counters show what arrived: the use action reaches it through
// PickUpItem, an enemy's onDie hook through Died. It is registered before any test runs, because
// the scenes name it by type. Weapon tests that count shots give the recorder a string stream
// first and let shots() search it.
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
  // The op names are what level data calls: "Takeable.Died" in an onDie list finds Died here, so
  // renaming an op means changing the scenes too. deaths is not declared, as the tests read it
  // from the object directly.
  static void declare(Declare<Takeable>& d) {
    d.field("taken", &Takeable::taken).op("PickUpItem", &Takeable::PickUpItem).op("Died", &Takeable::Died);
  }
};

// The constructor of the global registered does the work during static initialization, so both the
// platform's classes and Takeable are known before the first Harness loads a scene.
struct Register {
  Register() {
    registerAllClasses();
    Registry::instance().add<Takeable>("Takeable");
  }
} registered;

// The chest has the tag and the Takeable while its child lid has the only collider, so a hit on
// the lid must be passed up to the parent. tally has no collider or tag and only counts deaths.
// corpse starts inactive.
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
  // Half a turn about y makes the view look along -z, away from the chest and at the far box.
  // useAction is called on the world directly, so no frame is needed before reading the result.
  h.obj("view").setRotation(eulerDegrees({0, 180, 0}));
  h.world().useAction();  // the far box's face is 3.1 behind: out of reach
  EXPECT_EQ(h.get<Takeable>("far").taken, 0);
  h.obj("far").setPosition({0, 0.7f, -3.4f});  // 2.9 away
  h.world().useAction();
  EXPECT_EQ(h.get<Takeable>("far").taken, 1);
}

TEST(Player, TheUseActionRunsTheMomentUseGoesDownAndNotWhileItIsHeld) {
  Harness h(kRoom);
  h.press("Use");
  h.frames(1);
  EXPECT_EQ(h.get<Takeable>("chest").taken, 1);
  h.hold("Use");
  h.frames(10);
  EXPECT_EQ(h.get<Takeable>("chest").taken, 2) << "held for ten frames: it went down once";
  // The release gets a frame of its own, so the following hold is a new press and not more of the
  // old one.
  h.release("Use");
  h.frames(1);
  h.hold("Use");
  h.frames(1);
  EXPECT_EQ(h.get<Takeable>("chest").taken, 3);
}

// The player looks along +z from 0.7 up; the gun in its hands starts put away. The zombie's collider is
// its head, a child of the object with the Enemy; a trigger volume stands between them.
constexpr const char* kRange = R"({"objects": [
  {"id": "player", "tag": "Player", "body": "kinematic", "collider": {"capsule": {"radius": 0.4, "height": 1.8}},
   "components": [{"type": "Player"}],
   "children": [{"id": "view", "position": [0, 0.7, 0], "components": [{"type": "MainCamera", "player": "player"}],
                 "children": [{"id": "gun", "active": false, "components": [
                   {"type": "AudioSource"}, {"type": "Weapon", "damage": 20, "rate": 10, "sound": "gunshot.wav"}]}]}]},
  {"id": "zone", "position": [0, 0.7, 4], "collider": {"box": [4, 4, 1], "trigger": true}},
  {"id": "wall", "position": [10, 0.7, 6], "collider": {"box": [2, 3, 0.5]}},
  {"id": "tally", "components": [{"type": "Takeable"}]},
  {"id": "corpse", "active": false, "tag": "Dead"},
  {"id": "zombie", "tag": "Flesh", "position": [0, 0, 8], "body": "kinematic",
   "components": [{"type": "Enemy", "hitPoints": 1000, "deadBody": "corpse", "onDie": [{"target": "tally", "call": "Takeable.Died"}]}],
   "children": [{"id": "head", "position": [0, 0.7, 0], "collider": {"box": [0.6, 0.6, 0.6]}}]}]})";

// The closing quote after shot is part of the search text, so an event whose name merely begins
// with shot is not counted. Stepping at by one after a match keeps find from returning the same
// place again.
int shots(const std::ostringstream& trace) {
  int n = 0;
  for (std::size_t at = 0; (at = trace.str().find(R"("ev":"shot")", at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(Weapon, FiresAtItsRateOnlyWhileFireIsHeldItsModelIsActiveAndTheGameRuns) {
  Harness h(kRange);
  std::ostringstream trace;
  h.rec().setOutput(&trace);
  // The reference is read again after ten hits, which is possible because 1000 hit points outlast
  // the 200 damage they do.
  Enemy& zombie = h.get<Enemy>("zombie");
  h.hold("Fire");
  h.frames(30);
  EXPECT_EQ(shots(trace), 0) << "the gun is not in the player's hands yet";
  h.obj("gun").setActive(true);
  // Shots fall at 0, 0.1 and so on to 0.9, which makes ten; the one due at 1.0 would need a 61st
  // frame.
  h.frames(60);  // a second of game time at 10 shots a second, the first at once
  EXPECT_EQ(shots(trace), 10);
  EXPECT_FLOAT_EQ(zombie.hitPoints, 1000 - 10 * 20) << "each through the head, a collider below the enemy";
  EXPECT_EQ(h.rec().sounds["gunshot.wav"], 10);
  // The trace names zombie as what was hit although the collider belongs to its child head.
  EXPECT_NE(trace.str().find(R"("ev":"shot","id":"gun","hit":"zombie","enemy":"zombie","damage":20.0)"), std::string::npos)
      << trace.str().substr(0, 2000);
  h.world().setTimeScale(0);
  h.frames(30);
  EXPECT_EQ(shots(trace), 10) << "paused: nothing fires";
  // Time starts again and Fire is let go before another frame runs, so the held button has no
  // running frame to fire in and the count stays at 10.
  h.world().setTimeScale(1);
  h.release("Fire");
  h.frames(30);
  EXPECT_EQ(shots(trace), 10);
  h.press("Fire");
  h.frames(1);
  EXPECT_EQ(shots(trace), 11) << "a press fires at once, however long Fire was up";
}

TEST(Weapon, AWallTakesTheShotAndTriggerVolumesLetItThrough) {
  Harness h(kRange);
  std::ostringstream trace;
  h.rec().setOutput(&trace);
  h.obj("gun").setActive(true);
  // The wall is 0.5 deep, so its near face is at 5.75, in front of the head at 7.7. The trigger
  // zone spans 3.5 to 4.5 and is crossed first, so a hit on the wall also shows that the zone let
  // the shot through.
  h.obj("wall").setPosition({0, 0.7f, 6});
  h.press("Fire");
  h.frames(1);
  EXPECT_FLOAT_EQ(h.get<Enemy>("zombie").hitPoints, 1000);
  EXPECT_NE(trace.str().find(R"("ev":"shot","id":"gun","hit":"wall")"), std::string::npos) << trace.str();
  h.obj("wall").setPosition({10, 0.7f, 6});
  h.get<Weapon>("gun").range = 7.5f;  // the head's face is 7.7 ahead
  // Ten frames are about 0.17 s, longer than the 0.1 s between shots at this rate, so the first
  // shot cannot hold back the second.
  h.frames(10);
  h.press("Fire");
  h.frames(1);
  EXPECT_FLOAT_EQ(h.get<Enemy>("zombie").hitPoints, 1000) << "out of range";
  EXPECT_NE(trace.str().find(R"("ev":"shot","id":"gun","hit":"")"), std::string::npos);
}

TEST(Weapon, AShotKillsThroughTheEnemysDeathHookAndDeadBody) {
  Harness h(kRange);
  // At 20 a shot the hit points go 30, 10, -10, so the third shot kills. The enemy is not kept in
  // a reference, since it is gone by the end.
  h.get<Enemy>("zombie").hitPoints = 50;
  h.obj("gun").setActive(true);
  h.hold("Fire");
  h.frames(60);  // three shots kill it; the others fly on into nothing
  EXPECT_EQ(h.get<Takeable>("tally").deaths, 1);
  EXPECT_FALSE(h.find("zombie"));
  EXPECT_EQ(h.world().findWithTag("Dead").size(), 1u);
}

TEST(Weapon, AnEmptyMagazineReloadsBeforeTheNextShot) {
  Harness h(kRange);
  std::ostringstream trace;
  h.rec().setOutput(&trace);
  Weapon& gun = h.get<Weapon>("gun");
  // The magazine is set while the gun is still inactive, so the first active frame fills shotsLeft
  // from 3 and not from the scene's value.
  gun.magazine = 3;
  gun.reloadTime = 0.5f;
  gun.reloadSound = Sound{"reload.wav"};
  h.obj("gun").setActive(true);
  h.frames(1);
  EXPECT_EQ(gun.shotsLeft, 3) << "full when it is first in the player's hands";
  h.hold("Fire");
  h.frames(18);  // shots at 0, 0.1, 0.2; then a reload until 0.7
  EXPECT_EQ(shots(trace), 3);
  EXPECT_TRUE(gun.reloading);
  // One sound after several frames of reloading shows that it plays once per reload, not once per
  // frame.
  EXPECT_EQ(h.rec().sounds["reload.wav"], 1);
  EXPECT_NE(trace.str().find(R"("left":0)"), std::string::npos);
  h.frames(30);  // to 0.8: the magazine full again and two shots from it
  EXPECT_FALSE(gun.reloading);
  EXPECT_EQ(shots(trace), 5);
  // Three fresh rounds less the two fired leave 1, and 3 + 2 gives the five shots above.
  EXPECT_EQ(gun.shotsLeft, 1);
}

// Level data that loads but would give a weapon that never fires, or heals, is named by `check`.
TEST(Weapon, CheckWarnsOfAWeaponThatCannotWork) {
  for (const auto& [fields, says] :
       std::vector<std::pair<nlohmann::json, std::string>>{{{{"rate", 0}}, "never fires"},
                                                           {{{"range", -1}}, "reach nothing"},
                                                           {{{"damage", -5}}, "heal"},
                                                           {{{"magazine", -1}}, "magazine is below 0"}}) {
    nlohmann::json weapon = {{"type", "Weapon"}};
    // One bad field is laid over a bare Weapon and the rest keep their defaults, so exactly one
    // warning is expected and it can only come from that field.
    weapon.update(fields);
    std::vector<LevelWarning> warnings;
    checkScene({{"name", "w"}, {"objects", {{{"id", "gun"}, {"components", {weapon}}}}}}, "w.json", &warnings);
    ASSERT_EQ(warnings.size(), 1u) << fields.dump();
    EXPECT_EQ(warnings[0].pointer, "/objects/0/components/0");
    EXPECT_NE(warnings[0].reason.find(says), std::string::npos) << warnings[0].reason;
  }
}

TEST(Player, EnemyDiesOnceOnTheHitThatTakesItToZeroAndLeavesItsDeadBody) {
  Harness h(kRoom);
  Enemy& e = h.get<Enemy>("zombie");
  e.damage(20);
  EXPECT_EQ(h.get<Takeable>("tally").deaths, 0);
  // 50 - 20 - 30 is 0, which already counts as dead. The third hit lands before a frame has run
  // and must not call onDie again; e is not used after the frame, when the zombie is gone.
  e.damage(30);  // exactly 0
  e.damage(30);
  h.frames(1);
  EXPECT_EQ(h.get<Takeable>("tally").deaths, 1);
  EXPECT_FALSE(h.find("zombie"));
  auto bodies = h.world().findWithTag("Dead");
  ASSERT_EQ(bodies.size(), 1u);
  // The scene gives corpse no position, so finding the body at the zombie's place shows that it
  // was put there on death.
  EXPECT_EQ(bodies[0]->position(), Vec3(5, 0, 5));
}

TEST(Player, PositionalSoundsAreCountedWithTheirSettings) {
  Harness h(kRoom);
  std::ostringstream trace;
  h.rec().setOutput(&trace);
  h.world().playPositional({Sound{"key.wav"}, {1, 2, 3}, 0.75f, 1, 1, 1, 500});
  EXPECT_EQ(h.rec().sounds["key.wav"], 1);
  // Whole numbers appear in the trace with a decimal, 1.0 and 500.0, and the expected text has to
  // match that.
  EXPECT_NE(trace.str().find(R"("volume":0.75,"spatialBlend":1.0,"pitch":1.0,"minDistance":1.0,"maxDistance":500.0)"), std::string::npos)
      << trace.str();
}

}  // namespace
}  // namespace mk
