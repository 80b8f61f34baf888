// Switches: the use-volume family as one table of cases, the breakable wall's single schedule and
// the bobbing object.
#include "interactables/switches.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;
using Names = std::vector<std::string>;


// What each member does when it acts, as the level designer sees it.
struct Member {
  const char* cls;
  // Compared as a whole with the registry's list, so a field added, renamed or moved in the class
  // fails the table test until its row follows.
  Names fields;  // declared, in order
  bool anyCollider;
  // Objects named here begin in the opposite state, so a missed switch shows. A field in neither
  // list must keep its active start, as `Obj2Trigger` of DestroyWall does.
  Names on, off;
  bool stays;
};

// Later tests pick rows by position: 3 is Flashlight, 4 GunObjective, 5 DestroyWall. Inserting a
// row before these shifts the indices.
const std::vector<Member> kMembers = {
    {"LeverPickUp", {"pickupSound", "ObjTrigger"}, false, {}, {"ObjTrigger"}, false},
    {"LeverSwitch", {"ObjTrigger", "ObjTrigger1"}, false, {"ObjTrigger"}, {"ObjTrigger1"}, false},
    {"LeverSwitchTrue",
     {"ObjTrigger", "ObjTrigger2", "ObjTrigger3", "ObjTrigger4", "ObjTrigger5", "ObjTrigger6", "ObjTrigger7"},
     false,
     {"ObjTrigger", "ObjTrigger2", "ObjTrigger3", "ObjTrigger4", "ObjTrigger5", "ObjTrigger6", "ObjTrigger7"},
     {},
     false},
    {"Flashlight", {"pickupSound", "ObjTrigger", "ObjTrigger2"}, true, {"ObjTrigger"}, {"ObjTrigger2"}, false},
    {"GunObjective",
     {"ObjTrigger", "ObjTrigger1", "ObjTrigger2", "ObjTrigger3", "ObjTrigger4"},
     false,
     {"ObjTrigger", "ObjTrigger1", "ObjTrigger2", "ObjTrigger3"},
     {"ObjTrigger4"},
     false},
    {"DestroyWall", {"ObjTrigger", "Obj2Trigger"}, true, {"ObjTrigger"}, {}, true},
};

bool contains(const Names& names, const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); }

// The switch with every object field wired to an object of the field's name: those it should
// activate start inactive, the others active. A player and an enemy stand apart.
std::string switchScene(const Member& m, json overrides = json::object()) {
  json comp = {{"type", m.cls}};
  json objects = json::array();
  for (const auto& f : m.fields) {
    // This field holds a clip name, not an object reference, so no scene object is made for it.
    if (f == "pickupSound") {
      comp[f] = "switch.wav";
      continue;
    }
    comp[f] = f;
    objects.push_back({{"id", f}, {"active", !contains(m.on, f)}});
  }
  // Merged after the defaults, so an override wins. It rewires the component only: a field set to
  // null still has its object in the scene, where a test can look at it.
  comp.update(overrides);
  objects.push_back(
      {{"id", "switch"}, {"position", {3, 0, 4}}, {"collider", {{"box", {2, 2, 2}}, {"trigger", true}}}, {"components", {comp}}});
  // Both stand outside the 2-unit box, so what acts on the switch is the tests' direct
  // `onTriggerStay` call, not physics contact.
  objects.push_back({{"id", "player"}, {"tag", "Player"}, {"position", {20, 0, 0}}, {"collider", {{"sphere", 0.5}}}});
  objects.push_back({{"id", "enemy"}, {"tag", "Flesh"}, {"position", {-20, 0, 0}}, {"collider", {{"sphere", 0.5}}}});
  return json{{"name", "switches"}, {"objects", objects}}.dump();
}

Names declaredFields(const char* cls) {
  Names out;
  for (const auto& f : Registry::instance().find(cls)->fields) out.push_back(f.name);
  return out;
}

struct Situation {
  const char* name;
  const char* who;
  bool held;
};

TEST(UseVolume, EachMemberActsByItsRow) {
  const Situation situations[] = {{"the player holding Use", "player", true},
                                  {"the player not holding Use", "player", false},
                                  {"an enemy while Use is held", "enemy", true}};
  for (const auto& m : kMembers) {
    SCOPED_TRACE(m.cls);
    EXPECT_EQ(declaredFields(m.cls), m.fields);
    for (const auto& s : situations) {
      SCOPED_TRACE(s.name);
      // Use must be held in every row; who is inside matters only where `anyCollider` is false.
      // The enemy with Use held therefore works Flashlight but not GunObjective.
      const bool acts = s.held && (m.anyCollider || std::string(s.who) == "player");
      Harness h(switchScene(m));
      if (s.held) h.hold("Use");
      h.frames(1);
      std::ostringstream trace;
      h.rec().setOutput(&trace);
      h.obj("switch").components().front()->onTriggerStay(*h.obj(s.who).collider());
      h.frames(1);
      for (const auto& f : m.fields) {
        if (f == "pickupSound") continue;
        SCOPED_TRACE(f);
        const bool startedActive = !contains(m.on, f);
        // An `on` object ends active only if the member acted, an `off` object only if it did not,
        // and any other keeps its start. For the enemy at GunObjective `acts` is false, so
        // ObjTrigger stays inactive and ObjTrigger4 stays active.
        const bool now = contains(m.on, f) ? acts : contains(m.off, f) ? !acts : startedActive;
        ASSERT_NE(h.find(f), nullptr);
        EXPECT_EQ(h.obj(f).active(), now);
      }
      const bool hasSound = contains(m.fields, "pickupSound");
      EXPECT_EQ(h.rec().sounds["switch.wav"], acts && hasSound ? 1 : 0);
      if (acts && hasSound) {
        EXPECT_NE(trace.str().find(R"("at":[3.0,0.0,4.0])"), std::string::npos);  // where it stood
      }
      EXPECT_EQ(h.find("switch") != nullptr, !acts || m.stays);
    }
  }
}

TEST(UseVolume, AnObjectBothActivatedAndDeactivatedEndsInactive) {
  // Points the deactivated field at the object that ObjTrigger2 activates, so one object gets both
  // orders and the deactivation has to win. ObjTrigger3 shows that the activations did run.
  Harness h(switchScene(kMembers[4], {{"ObjTrigger4", "ObjTrigger2"}}));
  h.hold("Use");
  h.frames(1);
  h.get<GunObjective>("switch").onTriggerStay(*h.obj("player").collider());
  EXPECT_FALSE(h.obj("ObjTrigger2").active());
  EXPECT_TRUE(h.obj("ObjTrigger3").active());
}

TEST(UseVolume, ActsOnceEvenWhenSeveralCollidersStayInTheSameStep) {
  Harness h(switchScene(kMembers[3]));  // Flashlight: anyone inside will do
  h.hold("Use");
  h.frames(1);
  auto& f = h.get<Flashlight>("switch");
  // Two reports with no frame between them, as when two colliders are inside during one step. The
  // switch is still there for the second call, which must neither act nor play the sound again.
  f.onTriggerStay(*h.obj("enemy").collider());
  f.onTriggerStay(*h.obj("player").collider());
  h.frames(1);
  EXPECT_EQ(h.rec().sounds["switch.wav"], 1);
  EXPECT_EQ(h.find("switch"), nullptr);
}

TEST(UseVolume, MissingTargetsAreSkippedAndTheRestStillRuns) {
  Harness h(switchScene(kMembers[4], {{"ObjTrigger", nullptr}, {"ObjTrigger2", nullptr}}));
  h.hold("Use");
  h.frames(1);
  h.get<GunObjective>("switch").onTriggerStay(*h.obj("player").collider());
  h.frames(1);
  // The object exists but is no longer wired, so it keeps its inactive start. ObjTrigger3,
  // declared after the second gap, shows that a null does not cut the list short.
  EXPECT_FALSE(h.obj("ObjTrigger").active());
  EXPECT_TRUE(h.obj("ObjTrigger1").active());
  EXPECT_TRUE(h.obj("ObjTrigger3").active());
  EXPECT_FALSE(h.obj("ObjTrigger4").active());
  EXPECT_EQ(h.find("switch"), nullptr);
}

TEST(DestroyWall, HoldingUseSchedulesBothObjectsOnceTenSecondsAfterTheFirstStep) {
  Harness h(switchScene(kMembers[5]));
  auto& wall = h.get<DestroyWall>("switch");
  Collider& player = *h.obj("player").collider();
  h.hold("Use");
  h.frames(1);
  wall.onTriggerStay(player);  // first step at clock 1/60
  EXPECT_TRUE(h.obj("ObjTrigger").active());
  // 180 frames at 60 a second. Each report could schedule the removal anew, so the deadline must
  // stay with the first one.
  for (int i = 0; i < 180; ++i) {  // 3 s more of holding, a report every frame
    h.frames(1);
    wall.onTriggerStay(player);
  }
  h.release("Use");
  h.runUntil(10.0 + 1.0 / 60);  // the frame of clock 10 has run
  EXPECT_NE(h.find("ObjTrigger"), nullptr);
  EXPECT_NE(h.find("Obj2Trigger"), nullptr);
  h.frames(1);  // clock 1/60 + 10: both go; a later schedule would have kept them until 13 s
  EXPECT_EQ(h.find("ObjTrigger"), nullptr);
  EXPECT_EQ(h.find("Obj2Trigger"), nullptr);
  EXPECT_NE(h.find("switch"), nullptr);  // the wall's volume stays and finds nothing to act on
  h.hold("Use");
  h.frames(1);
  wall.onTriggerStay(player);
  h.frames(1);
  EXPECT_NE(h.find("switch"), nullptr);
}

TEST(UpDown, BobsOneUnitAboutItsStartWithTheGameClockAtThreeRadiansASecond) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "buoy", "position": [2, 5, -1], "components": [{"type": "UpDown", "maxSpeed": 7}]}]})");
  SceneObject& buoy = h.obj("buoy");
  h.frames(1);
  // The scene asks for 7, but the class sets its own speed by the end of the first frame, so the
  // scene's value has no effect.
  EXPECT_EQ(h.get<UpDown>("buoy").maxSpeed, 3);
  EXPECT_EQ(h.get<UpDown>("buoy").startPosition, (Vec3{2, 5, -1}));
  float low = 5, high = 5;
  // 300 frames are 5 s or 15 radians, more than two full swings, so both extremes are passed. One
  // frame advances 0.05 radians, so some sample lies within 0.025 of each peak and misses it by
  // about 0.0003, inside the 1e-3 allowed below.
  for (int n = 1; n <= 300; ++n) {
    h.frames(1);
    const double clock = n / 60.0;  // the clock of the frame just run
    ASSERT_NEAR(buoy.position().y, 5 + std::sin(3 * clock), 1e-5) << "frame " << n;
    low = std::min(low, buoy.position().y);
    high = std::max(high, buoy.position().y);
  }
  EXPECT_NEAR(low, 4, 1e-3);
  EXPECT_NEAR(high, 6, 1e-3);
  // Sideways motion given by others is kept.
  buoy.setPosition({7, buoy.position().y, 3});
  // Writing back the whole start position would return x to 2 and z to -1; only the height may be
  // driven.
  h.frames(1);
  EXPECT_EQ(buoy.position().x, 7);
  EXPECT_EQ(buoy.position().z, 3);
}

}  // namespace
}  // namespace mk
