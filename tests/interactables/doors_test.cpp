// Doors driven through their operations and hooks: the swing and slide easing, the lock test by exact
// key name, the locked-message timelines and the enemies' sliding-door toggle.
#include "interactables/doors.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;


// A swinging door "door", a sliding door "gate" whose body rests 1.5 above it, the shared locked
// message, the player (named by the main camera), an enemy and a look-alike. No collider has a
// body, so the physics world reports nothing: the tests call the hooks themselves.
std::string doorScene(json door = json::object(), json gate = json::object(), bool withPlayer = true) {
  json doorScript = {{"type", "DoorScript"}, {"myFx", "door"},      {"doorSound", "swing.wav"}, {"lockedDoorSound", "locked.wav"},
                     {"lockedText", "msg"},  {"textDisplayTime", 3}};
  doorScript.update(door);
  json gateScript = {{"type", "DoorUpScript"},          {"myFx", "gate"},      {"doorUpSound", "slide.wav"},
                     {"lockedDoorSound", "locked.wav"}, {"lockedText", "msg"}, {"doorBody", "gateBody"}};
  gateScript.update(gate);
  json sphere = {{"sphere", 0.4}};
  json objects = {
      {{"id", "door"}, {"tag", "Door"}, {"position", {0, 0, 5}}, {"components", {{{"type", "AudioSource"}}, doorScript}}},
      {{"id", "gate"},
       {"tag", "DoorUp"},
       {"position", {10, 0, 0}},
       {"collider", {{"box", {2, 3, 1}}, {"trigger", true}}},
       {"components", {{{"type", "AudioSource"}}, gateScript}},
       {"children", {{{"id", "gateBody"}, {"position", {0, 1.5, 0}}}}}},
      {{"id", "msg"}, {"active", false}, {"components", {{{"type", "Text"}, {"text", "Locked"}}}}},
      {{"id", "enemy"}, {"tag", "Flesh"}, {"position", {20, 0, 0}}, {"collider", sphere}},
      {{"id", "lookalike"}, {"tag", "flesh"}, {"position", {30, 0, 0}}, {"collider", sphere}}};
  if (withPlayer) {
    objects.push_back({{"id", "player"},
                       {"tag", "Player"},
                       {"position", {0, 0, -50}},
                       {"collider", {{"capsule", {{"radius", 0.5}, {"height", 2}}}}},
                       {"components", {{{"type", "Player"}}}}});
    objects.push_back({{"id", "camera"}, {"components", {{{"type", "MainCamera"}, {"player", "player"}}}}});
  }
  return json{{"name", "doors"}, {"objects", objects}}.dump();
}

// The leaf's yaw in degrees, read off where its forward axis points.
float yaw(const SceneObject& o) {
  const Vec3 f = o.localRotation() * Vec3{0, 0, 1};
  return glm::degrees(std::atan2(f.x, f.z));
}

// Where an ease-out by `fraction` a frame stands after n frames.
float eased(float from, float to, double fraction, int n) {
  return to - (to - from) * static_cast<float>(std::pow(1.0 - fraction, n));
}

TEST(DoorSwing, EasesTheSameShareOfTheRemainingAngleEachFrame) {
  Harness h(doorScene());
  auto& door = h.get<DoorScript>("door");
  SceneObject& leaf = h.obj("door");
  h.frames(1);
  EXPECT_FLOAT_EQ(yaw(leaf), 0);  // closed stays closed
  door.ChangeDoorState();
  h.frames(1);
  EXPECT_NEAR(yaw(leaf), 3.0f, 1e-3f);  // 2 per second at 60 frames: 1/30 of 90 degrees
  h.frames(29);
  EXPECT_NEAR(yaw(leaf), eased(0, 90, 1.0 / 30, 30), 1e-3f);
  // Reversed in mid-swing: from where it is, towards the closed angle, at once.
  const float at = yaw(leaf);
  door.ChangeDoorState();
  h.frames(1);
  EXPECT_NEAR(yaw(leaf), eased(at, 0, 1.0 / 30, 1), 1e-3f);
  h.frames(600);
  EXPECT_NEAR(yaw(leaf), 0, 1e-3f);
}

TEST(DoorSwing, StartsOpenFromLevelDataAndEasesAwayAnyTiltOfTheLeaf) {
  Harness h(doorScene({{"open", true}, {"doorOpenAngle", -60}}));
  SceneObject& leaf = h.obj("door");
  leaf.setLocalRotation(eulerDegrees({10, 0, 5}));
  h.frames(1);
  EXPECT_LT(yaw(leaf), -1.0f);
  h.frames(600);
  EXPECT_NEAR(yaw(leaf), -60, 1e-3f);
  const Vec3 up = leaf.localRotation() * Vec3{0, 1, 0};
  EXPECT_NEAR(up.y, 1.0f, 1e-5f);
}

TEST(DoorSwing, AFractionAboveOneIsClampedSoTheDoorLandsInOneFrame) {
  Harness h(doorScene({{"open", true}, {"smooth", 1000}}));
  h.frames(1);
  EXPECT_NEAR(yaw(h.obj("door")), 90, 1e-3f);
  h.frames(5);
  EXPECT_NEAR(yaw(h.obj("door")), 90, 1e-3f);
}

struct SlideCase {
  const char* name;
  json gate;
  int frames;
  Vec3 expected;  // the body's local position; it rests at (0, 1.5, 0)
};

TEST(DoorSlide, EasesTheBodyAlongItsAxisAndBack) {
  const float up1 = eased(1.5f, 4.5f, 1.0 / 30, 1), up30 = eased(1.5f, 4.5f, 1.0 / 30, 30);
  const std::vector<SlideCase> cases = {
      {"defaults: up by 3 at 2 per second, one frame", json::object(), 1, {0, up1, 0}},
      {"defaults, thirty frames", json::object(), 30, {0, up30, 0}},
      {"defaults, at rest 3 above", json::object(), 900, {0, 4.5f, 0}},
      {"along x", {{"direction", "x"}, {"openDistance", -2}}, 900, {-2, 1.5f, 0}},
      {"along z, slowly", {{"direction", "z"}, {"openSpeed", 0.6}}, 1, {0, 1.5f, 3 * 0.01f}},
      {"a fraction above one is clamped", {{"openSpeed", 600}}, 1, {0, 4.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(doorScene(json::object(), c.gate));
    h.frames(1);
    EXPECT_EQ(h.get<DoorUpScript>("gate").defaultDoorPosition, (Vec3{0, 1.5f, 0}));
    h.get<DoorUpScript>("gate").ChangeDoorUpState();
    h.frames(c.frames);
    const Vec3 p = h.obj("gateBody").localPosition();
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
  }
}

TEST(DoorSlide, ClosesBackToItsRestingPlaceAndLeavesTheOtherAxesToOthers) {
  Harness h(doorScene());
  auto& gate = h.get<DoorUpScript>("gate");
  SceneObject& body = h.obj("gateBody");
  h.frames(1);
  gate.ChangeDoorUpState();
  h.frames(20);
  body.setLocalPosition(body.localPosition() + Vec3{0.25f, 0, -0.5f});  // someone else pushes it sideways
  gate.ChangeDoorUpState();
  h.frames(900);
  EXPECT_NEAR(body.localPosition().x, 0.25f, 1e-5f);
  EXPECT_NEAR(body.localPosition().y, 1.5f, 1e-4f);
  EXPECT_NEAR(body.localPosition().z, -0.5f, 1e-5f);
}

TEST(DoorSlide, WithoutABodyKeepsItsStateAndSoundsButMovesNothing) {
  Harness h(doorScene(json::object(), {{"doorBody", nullptr}}));
  h.frames(1);
  h.get<DoorUpScript>("gate").ChangeDoorUpState();
  h.frames(10);
  EXPECT_TRUE(h.get<DoorUpScript>("gate").open);
  EXPECT_EQ(h.rec().sounds["slide.wav"], 1);
  EXPECT_EQ(h.obj("gateBody").localPosition(), (Vec3{0, 1.5f, 0}));
}

// ---- the lock test ----

struct LockCase {
  const char* name;
  bool locked;
  std::vector<std::string> keys;
  bool withPlayer;
  bool opens;
};

struct DoorKind {
  const char* id;
  const char* cls;
  const char* op;
  const char* moveSound;
};
const DoorKind kDoors[] = {{"door", "DoorScript", "ChangeDoorState", "swing.wav"},
                           {"gate", "DoorUpScript", "ChangeDoorUpState", "slide.wav"}};

TEST(DoorLock, OpensOnlyWithAKeyOfExactlyItsName) {
  const std::vector<LockCase> cases = {
      {"unlocked, no keys", false, {}, true, true},
      {"locked, no keys", true, {}, true, false},
      {"locked, its key", true, {"key1"}, true, true},
      {"locked, its key among others", true, {"red", "key1", "blue"}, true, true},
      {"letter case differs", true, {"Key1"}, true, false},
      {"a longer name", true, {"key10"}, true, false},
      {"a shorter name", true, {"key"}, true, false},
      {"a trailing space", true, {"key1 "}, true, false},
      {"no player: locked stays shut", true, {}, false, false},
      {"no player: unlocked opens", false, {}, false, true},
  };
  for (const auto& kind : kDoors)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.cls) + ": " + c.name);
      const json fields = {{"isLocked", c.locked}, {"doorName", "key1"}};
      Harness h(doorScene(fields, fields, c.withPlayer));
      if (c.withPlayer)
        for (auto& k : c.keys) h.get<Player>("player").addKey(k);
      h.frames(1);
      SceneObject& d = h.obj(kind.id);
      auto open = [&] { return d.get<Door>()->open; };

      ASSERT_TRUE(callOperation(d, kind.cls, kind.op, {}));
      EXPECT_EQ(open(), c.opens);
      EXPECT_EQ(h.rec().sounds[kind.moveSound], c.opens ? 1 : 0);
      EXPECT_EQ(h.rec().sounds["locked.wav"], c.opens ? 0 : 1);
      EXPECT_EQ(h.obj("msg").active(), !c.opens);
      h.frames(1);

      // Keys are not used up: the same use closes what it opened, and the inventory is as it was.
      callOperation(d, kind.cls, kind.op, {});
      EXPECT_FALSE(open());
      EXPECT_EQ(h.rec().sounds[kind.moveSound], c.opens ? 2 : 0);
      if (c.withPlayer) {
        EXPECT_EQ(h.get<Player>("player").keys(), c.keys);
      }
    }
}

// ---- the locked message ----

TEST(DoorMessage, EachUseWithoutTheKeyShowsTheMessageUntilTheFirstSequenceEnds) {
  Harness h(doorScene({{"isLocked", true}, {"doorName", "key1"}}));
  auto& door = h.get<DoorScript>("door");
  SceneObject& msg = h.obj("msg");
  h.frames(1);
  door.ChangeDoorState();  // clock 1/60: shown until 3 s later
  EXPECT_TRUE(msg.active());
  h.frames(60);
  door.ChangeDoorState();  // a second use one second later
  h.frames(120);
  EXPECT_TRUE(msg.active());
  h.frames(1);  // 3 s after the first use
  EXPECT_FALSE(msg.active());
  h.frames(120);  // the second sequence's hiding finds it hidden; nothing shows it again
  EXPECT_FALSE(msg.active());
  EXPECT_EQ(h.rec().sounds["locked.wav"], 2);
  EXPECT_FALSE(door.open);
}

TEST(DoorMessage, TheSlidingDoorShowsItForExactlyTwoSeconds) {
  Harness h(doorScene(json::object(), {{"isLocked", true}, {"doorName", "key1"}}));
  h.frames(1);
  h.get<DoorUpScript>("gate").ChangeDoorUpState();  // clock 1/60: hidden at the frame of clock 121/60
  h.frames(120);
  EXPECT_TRUE(h.obj("msg").active());
  h.frames(1);
  EXPECT_FALSE(h.obj("msg").active());
}

TEST(DoorMessage, ASuccessfulUseHidesItAtOnce) {
  for (const auto& kind : kDoors) {
    SCOPED_TRACE(kind.cls);
    const json fields = {{"isLocked", true}, {"doorName", "key1"}};
    Harness h(doorScene(fields, fields));
    h.frames(1);
    callOperation(h.obj(kind.id), kind.cls, kind.op, {});
    h.frames(30);
    ASSERT_TRUE(h.obj("msg").active());
    h.get<Player>("player").addKey("key1");
    callOperation(h.obj(kind.id), kind.cls, kind.op, {});
    EXPECT_FALSE(h.obj("msg").active());
    h.frames(200);  // the earlier sequence ends without showing it again
    EXPECT_FALSE(h.obj("msg").active());
  }
}

TEST(DoorMessage, StaysAndNoDoorMovesWhileTimeIsFrozen) {
  Harness h(doorScene({{"isLocked", true}, {"doorName", "key1"}}, {{"lockedText", nullptr}}));
  h.frames(1);
  h.world().setTimeScale(0);
  h.get<DoorScript>("door").ChangeDoorState();
  h.get<DoorUpScript>("gate").ChangeDoorUpState();  // unlocked: heads for open, but does not move
  h.frames(600);
  EXPECT_TRUE(h.obj("msg").active());
  EXPECT_EQ(h.obj("gateBody").localPosition(), (Vec3{0, 1.5f, 0}));
  h.world().setTimeScale(1);
  h.frames(181);
  EXPECT_FALSE(h.obj("msg").active());
}

TEST(DoorMessage, WithoutAMessageObjectTheRestStillHappens) {
  Harness h(doorScene({{"isLocked", true}, {"doorName", "key1"}, {"lockedText", nullptr}}));
  h.frames(1);
  h.get<DoorScript>("door").ChangeDoorState();
  h.frames(200);
  EXPECT_EQ(h.rec().sounds["locked.wav"], 1);
  EXPECT_FALSE(h.obj("msg").active());
}

// ---- enemies and the sliding door ----

TEST(DoorSlide, EachEnemyEntryTogglesItLockedOrNotAndNobodyElseDoes) {
  Harness h(doorScene(json::object(), {{"isLocked", true}, {"doorName", "key1"}}));
  auto& gate = h.get<DoorUpScript>("gate");
  h.frames(1);
  gate.onTriggerEnter(*h.obj("player").collider());
  gate.onTriggerEnter(*h.obj("lookalike").collider());
  EXPECT_FALSE(gate.open);
  gate.onTriggerEnter(*h.obj("enemy").collider());
  EXPECT_TRUE(gate.open);
  gate.onTriggerEnter(*h.obj("enemy").collider());
  EXPECT_FALSE(gate.open);
  EXPECT_TRUE(h.rec().sounds.empty());
  EXPECT_FALSE(h.obj("msg").active());
}

}  // namespace
}  // namespace mk
