// Story triggers: the family as one table of cases, each member's tests and steps; the order of the
// steps when one object is named twice; an enemy walking ahead of the player.
#include "story/story_triggers.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;
using Names = std::vector<std::string>;

// Each member as the level designer sees it.
struct Member {
  const char* cls;
  Names fields;  // declared, in order
  bool stay;     // fired by the stay report, otherwise by the enter report
  bool use;      // "Use" must be held
  bool player;   // the other collider must be the player
  Names on, off;
  bool removes;
};

const Names k01{"ObjTrigger", "ObjTrigger1"};
const Names k02{"ObjTrigger", "ObjTrigger2"};
const Names k012{"ObjTrigger", "ObjTrigger1", "ObjTrigger2"};
const Names k023{"ObjTrigger", "ObjTrigger2", "ObjTrigger3"};
const Names k0234{"ObjTrigger", "ObjTrigger2", "ObjTrigger3", "ObjTrigger4"};

const std::vector<Member> kMembers = {
    {"NewTrigger", k02, false, false, false, k02, {}, true},
    {"NewTrigger2", k02, true, true, false, k02, {}, true},
    {"NewTrigger2a", k02, true, true, false, {"ObjTrigger"}, {"ObjTrigger2"}, false},
    {"NewTrigger3", k023, false, false, false, k023, {}, false},
    {"NewTrigger3T", k012, true, false, false, k012, {}, true},
    {"NewTriggerEnd", {"ObjTrigger"}, false, false, false, {}, {"ObjTrigger"}, true},
    {"NewTriggerEndSound", {"ObjTrigger"}, false, false, false, {}, {"ObjTrigger"}, false},
    {"NewTriggerExp",
     {"ObjTrigger", "ObjTrigger1", "ObjTrigger2", "ObjTrigger3", "ObjTrigger4"},
     true,
     true,
     false,
     {"ObjTrigger1", "ObjTrigger2", "ObjTrigger3", "ObjTrigger4"},
     {"ObjTrigger"},
     false},
    {"NewTriggerFalse", {"ObjTrigger"}, true, true, true, {}, {"ObjTrigger"}, true},
    {"NewTriggerFinal", k012, true, true, false, {"ObjTrigger1", "ObjTrigger2"}, {"ObjTrigger"}, false},
    {"NewTriggerKey", k012, true, true, true, k012, {}, true},
    {"NewTriggerKey1", k01, true, true, true, {}, k01, false},
    {"NewTriggerKeyOBJ", {"ObjTrigger"}, false, false, false, {"ObjTrigger"}, {}, true},
    {"NewTriggerObjective3", k02, false, false, false, k02, {}, true},
    {"NewTriggerSoldier", k02, true, true, false, {"ObjTrigger2"}, {"ObjTrigger"}, false},
    {"NewTriggerTF", k023, false, false, false, {"ObjTrigger", "ObjTrigger3"}, {"ObjTrigger2"}, false},
    {"NewTriggerTF2", k0234, false, false, false, {"ObjTrigger", "ObjTrigger3", "ObjTrigger4"}, {"ObjTrigger2"}, false},
    {"New2TriggerSoldier", k02, true, true, true, {"ObjTrigger2"}, {"ObjTrigger"}, true},
};

bool contains(const Names& names, const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); }

// The trigger with each field wired to an object of the field's name: those it activates start
// inactive, the others active. A player and an enemy stand far away; the test delivers the reports.
std::string triggerScene(const Member& m, json overrides = json::object()) {
  json comp = {{"type", m.cls}};
  json objects = json::array();
  for (const auto& f : m.fields) {
    comp[f] = f;
    objects.push_back({{"id", f}, {"active", !contains(m.on, f)}});
  }
  comp.update(overrides);
  objects.push_back({{"id", "trigger"}, {"collider", {{"box", {2, 2, 2}}, {"trigger", true}}}, {"components", {comp}}});
  objects.push_back(
      {{"id", "player"}, {"tag", "Player"}, {"position", {20, 0, 0}}, {"body", "kinematic"}, {"collider", {{"sphere", 0.5}}}});
  objects.push_back(
      {{"id", "enemy"}, {"tag", "Flesh"}, {"position", {-20, 0, 0}}, {"body", "kinematic"}, {"collider", {{"sphere", 0.5}}}});
  return json{{"name", "story"}, {"objects", objects}}.dump();
}

Names declaredFields(const char* cls) {
  Names out;
  for (const auto& f : Registry::instance().find(cls)->fields) out.push_back(f.name);
  return out;
}

void report(Harness& h, bool stay, const char* who) {
  Component& c = *h.obj("trigger").components().front();
  Collider& other = *h.obj(who).collider();
  stay ? c.onTriggerStay(other) : c.onTriggerEnter(other);
}

TEST(StoryTrigger, EachMemberTestsAndStepsByItsRow) {
  struct Situation {
    bool stay, held;
    const char* who;
  };
  const Situation situations[] = {{false, false, "player"}, {false, true, "player"}, {false, true, "enemy"},
                                  {true, false, "player"},  {true, true, "player"},  {true, true, "enemy"}};
  for (const auto& m : kMembers) {
    SCOPED_TRACE(m.cls);
    EXPECT_EQ(declaredFields(m.cls), m.fields);
    for (const auto& s : situations) {
      SCOPED_TRACE(::testing::Message() << (s.stay ? "stay" : "enter") << (s.held ? ", Use held, " : ", ") << s.who);
      const bool acts = s.stay == m.stay && (!m.use || s.held) && (!m.player || std::string(s.who) == "player");
      Harness h(triggerScene(m));
      if (s.held) h.hold("Use");
      h.frames(1);
      report(h, s.stay, s.who);
      h.frames(1);
      for (const auto& f : m.fields) {
        SCOPED_TRACE(f);
        const bool now = contains(m.on, f) ? acts : contains(m.off, f) ? !acts : true;
        EXPECT_EQ(h.obj(f).active(), now);
      }
      EXPECT_EQ(h.find("trigger") != nullptr, !(acts && m.removes));
      if (!acts || m.removes) continue;
      // A member that stays takes its steps again on the next report that passes.
      for (const auto& f : m.fields) h.obj(f).setActive(!contains(m.on, f));
      report(h, s.stay, s.who);
      for (const auto& f : m.fields) EXPECT_EQ(h.obj(f).active(), contains(m.on, f)) << f << " the second time";
    }
  }
}

TEST(StoryTrigger, OneObjectNamedTwiceTakesItsLastStep) {
  const Member& tf = kMembers[15];
  ASSERT_STREQ(tf.cls, "NewTriggerTF");
  struct Case {
    const char* alsoIn;
    bool endsActive;
  };
  for (const Case c : {Case{"ObjTrigger3", true}, Case{"ObjTrigger2", false}}) {
    SCOPED_TRACE(c.alsoIn);
    Harness h(triggerScene(tf, {{c.alsoIn, "ObjTrigger"}}));
    h.frames(1);
    report(h, false, "enemy");
    EXPECT_EQ(h.obj("ObjTrigger").active(), c.endsActive);
  }
}

TEST(StoryTrigger, UnsetAndRemovedTargetsAreSkipped) {
  Harness h(triggerScene(kMembers[10], {{"ObjTrigger", nullptr}}));  // NewTriggerKey
  h.world().destroy(h.obj("ObjTrigger1"));
  h.hold("Use");
  h.frames(1);
  report(h, true, "player");
  EXPECT_TRUE(h.obj("ObjTrigger2").active());
  h.frames(1);
  EXPECT_EQ(h.find("trigger"), nullptr);
}

// Through the physics world: an enemy walking ahead fires an unguarded trigger, and the player
// finds the objects already shown and the trigger gone.
TEST(StoryTrigger, AnEnemyAheadFiresItFirst) {
  Harness h(triggerScene(kMembers[0]));
  h.frames(1);
  h.obj("enemy").setPosition({0, 0, 0});
  h.frames(2);
  EXPECT_TRUE(h.obj("ObjTrigger").active());
  EXPECT_TRUE(h.obj("ObjTrigger2").active());
  EXPECT_EQ(h.find("trigger"), nullptr);
}

}  // namespace
}  // namespace mk
