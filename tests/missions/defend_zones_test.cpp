// Defend zones driven through their trigger hooks: the family table, the return and hold timelines,
// stacked countdowns and pausing.
#include "missions/defend_zones.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;


// A zone whose display starts hidden, the failure it activates, the player and a look-alike tagged
// "player". Both carry static colliders, so the physics world reports nothing: the tests cross the
// zone by calling its hooks.
std::string zoneScene(const std::string& cls, json extra = json::object()) {
  json zone = {{"type", cls}, {"countdownText", "line"}, {"TextObj", "panel"}, {"ObjTrigger", "failed"}};
  zone.update(extra);
  json capsule = {{"capsule", {{"radius", 0.4}, {"height", 1.8}}}};
  return json{{"name", "zone"},
              {"objects",
               {{{"id", "zone"}, {"components", {zone}}},
                {{"id", "panel"}, {"active", false}, {"children", {{{"id", "line"}, {"components", {{{"type", "Text"}}}}}}}},
                {{"id", "failed"}, {"active", false}},
                {{"id", "player"}, {"tag", "Player"}, {"position", {50, 0, 0}}, {"collider", capsule}},
                {{"id", "lookalike"}, {"tag", "player"}, {"position", {-50, 0, 0}}, {"collider", capsule}}}}}
      .dump();
}

class Zone {
 public:
  explicit Zone(Harness& h) : h_(h), c_(*h.obj("zone").components().front()) {}
  void enter(const char* who = "player") { c_.onTriggerEnter(*h_.obj(who).collider()); }
  void leave(const char* who = "player") { c_.onTriggerLeave(*h_.obj(who).collider()); }
  int timeLeft() const { return *static_cast<int*>(c_.classInfo().field("timeLeft")->address(c_)); }
  std::string line() const { return h_.get<Text>("line").text(); }
  bool shown() const { return h_.obj("panel").active(); }
  bool failed() const { return h_.obj("failed").active(); }

 private:
  Harness& h_;
  Component& c_;
};

struct ZoneRow {
  const char* cls;
  const char* label;
  int start;
  bool countsInside;
};

const ZoneRow kZones[] = {
    {"DefendAmmoMission", "Get back to the Ammo Supply = ", 6, false},
    {"DefendCiviliansMission", "Get back to the Civilians = ", 6, false},
    {"DefendFoodMission", "Get back to the Food Supply = ", 6, false},
    {"DefendTruckMission", "Get back to the Area = ", 6, false},
    {"DefendTruckTimer", "Time Left = ", 120, true},
};

class ZoneTable : public ::testing::TestWithParam<ZoneRow> {};

TEST_P(ZoneTable, LabelDefaultAndWhichCrossingCounts) {
  const ZoneRow& row = GetParam();
  Harness h(zoneScene(row.cls));
  Zone z(h);
  auto starts = [&](const char* who) { row.countsInside ? z.enter(who) : z.leave(who); };
  auto stops = [&](const char* who) { row.countsInside ? z.leave(who) : z.enter(who); };
  const std::string label = row.label;

  h.frames(1);
  EXPECT_EQ(z.line(), label + std::to_string(row.start));
  EXPECT_FALSE(z.shown()) << "before the first crossing the display is as the level data left it";

  starts("lookalike");
  h.frames(120);
  EXPECT_FALSE(z.shown()) << "tags are compared exactly";
  EXPECT_EQ(z.timeLeft(), row.start);

  starts("player");  // at clock 121/60: the first decrement is due in frame 181
  EXPECT_TRUE(z.shown());
  h.frames(60);
  EXPECT_EQ(z.line(), label + std::to_string(row.start));
  h.frames(1);
  EXPECT_EQ(z.timeLeft(), row.start - 1);
  h.frames(1);
  EXPECT_EQ(z.line(), label + std::to_string(row.start - 1));

  stops("lookalike");
  EXPECT_TRUE(z.shown());
  stops("player");
  EXPECT_FALSE(z.shown());
  const int kept = row.countsInside ? row.start - 1 : 6;
  if (!row.countsInside) {
    EXPECT_EQ(z.line(), "6") << "the return writes the bare number at once";
  }
  EXPECT_EQ(z.timeLeft(), kept);
  h.frames(180);
  EXPECT_EQ(z.timeLeft(), kept);
  EXPECT_EQ(z.line(), label + std::to_string(kept));
  EXPECT_FALSE(z.failed());
}

INSTANTIATE_TEST_SUITE_P(Defend, ZoneTable, ::testing::ValuesIn(kZones),
                         [](const auto& info) { return std::string(info.param.cls); });

TEST(ReturnZone, PlayerWhoNeverLeavesNeverFails) {
  Harness h(zoneScene("DefendAmmoMission"));
  Zone z(h);
  z.enter();
  h.frames(900);
  EXPECT_FALSE(z.shown());
  EXPECT_FALSE(z.failed());
  EXPECT_EQ(z.line(), "Get back to the Ammo Supply = 6");
}

TEST(ReturnZone, RunsOutSixSecondsAfterLeavingAndStaysAtZero) {
  Harness h(zoneScene("DefendAmmoMission"));
  Zone z(h);
  h.frames(30);
  z.leave();  // clock 0.5: decrements in frames 90, 150, ..., 390
  h.frames(1);
  EXPECT_EQ(z.line(), "Get back to the Ammo Supply = 6");
  h.frames(61);  // through frame 91
  EXPECT_EQ(z.line(), "Get back to the Ammo Supply = 5");
  h.frames(299);  // through frame 390
  EXPECT_EQ(z.timeLeft(), 0);
  EXPECT_FALSE(z.failed());
  h.frames(1);
  EXPECT_EQ(z.line(), "Get back to the Ammo Supply = 0");
  EXPECT_TRUE(z.failed());
  EXPECT_TRUE(z.shown());

  h.obj("failed").setActive(false);  // re-activated by the next evaluation
  h.frames(300);
  EXPECT_TRUE(z.failed());
  EXPECT_EQ(z.line(), "Get back to the Ammo Supply = 0");

  // Coming back hides the warning and starts again from 6, but the failure stays.
  z.enter();
  h.frames(1);
  EXPECT_FALSE(z.shown());
  EXPECT_EQ(z.line(), "Get back to the Ammo Supply = 6");
  EXPECT_TRUE(z.failed());
}

TEST(ReturnZone, ComingBackWithOneSecondLeftAndLeavingAgainStartsFromSix) {
  Harness h(zoneScene("DefendTruckMission"));
  Zone z(h);
  h.frames(30);
  z.leave();
  h.frames(301);  // through frame 330: five decrements
  EXPECT_EQ(z.timeLeft(), 1);
  z.enter();
  z.leave();  // at clock 331/60: a full 6 s again, the 6th decrement in frame 691
  h.frames(361);
  EXPECT_EQ(z.timeLeft(), 0);
  EXPECT_FALSE(z.failed());
  h.frames(1);
  EXPECT_TRUE(z.failed());
}

TEST(ReturnZone, LevelDataStartingValueCountsOnlyUntilTheFirstReturn) {
  Harness h(zoneScene("DefendFoodMission", {{"timeLeft", 10}}));
  Zone z(h);
  z.leave();
  h.frames(1);
  EXPECT_EQ(z.line(), "Get back to the Food Supply = 10");
  z.enter();
  z.leave();
  h.frames(1);
  EXPECT_EQ(z.line(), "Get back to the Food Supply = 6");
}

TEST(DefendZone, TwoStartingCrossingsStackTwoCountdownsThatOneStoppingCrossingEnds) {
  {
    Harness h(zoneScene("DefendCiviliansMission"));
    Zone z(h);
    h.frames(30);
    z.leave();
    z.leave();      // a second collider of the player
    h.frames(121);  // through frame 150
    EXPECT_EQ(z.timeLeft(), 2);
    z.enter();
    h.frames(240);
    EXPECT_EQ(z.timeLeft(), 6);
    EXPECT_FALSE(z.failed());
  }
  {
    Harness h(zoneScene("DefendTruckTimer"));
    Zone z(h);
    h.frames(30);
    z.enter();
    z.enter();
    h.frames(61);  // through frame 90
    EXPECT_EQ(z.timeLeft(), 118);
    z.leave();
    h.frames(240);
    EXPECT_EQ(z.timeLeft(), 118);
  }
}

TEST(HoldZone, ReachesZeroAfter120SecondsInsideLosingThePartSecondOfEachExit) {
  Harness h(zoneScene("DefendTruckTimer"));
  Zone z(h);
  h.frames(30);
  z.enter();       // clock 0.5: decrements in frames 90 + 60k
  h.frames(3631);  // through frame 3660: 60 decrements and half a second
  EXPECT_EQ(z.timeLeft(), 60);
  z.leave();  // the half second is lost
  h.frames(600);
  EXPECT_FALSE(z.shown());
  EXPECT_EQ(z.line(), "Time Left = 60");
  z.enter();       // clock 4261/60: the 60th decrement comes in frame 7861
  h.frames(3600);  // through frame 7860
  EXPECT_EQ(z.timeLeft(), 1);
  h.frames(1);
  EXPECT_EQ(z.timeLeft(), 0);
  EXPECT_FALSE(z.failed());
  h.frames(1);
  EXPECT_TRUE(z.failed());
  EXPECT_EQ(z.line(), "Time Left = 0");

  // Done, and the hooks still act. A new entry begins a countdown, but the next evaluation stops
  // it before its first second is up, so the count stays at 0.
  z.leave();
  EXPECT_FALSE(z.shown());
  z.enter();
  EXPECT_TRUE(z.shown());
  h.frames(120);
  EXPECT_EQ(z.timeLeft(), 0);
  EXPECT_EQ(z.line(), "Time Left = 0");
  EXPECT_TRUE(z.shown());
  EXPECT_TRUE(z.failed());
}

TEST(DefendZone, TimeScaleZeroStopsTheCountdownAndTheLineKeepsItsValue) {
  Harness h(zoneScene("DefendAmmoMission"));
  Zone z(h);
  h.frames(30);
  z.leave();
  h.frames(90);  // through frame 119: one decrement
  h.world().setTimeScale(0);
  h.frames(1200);
  EXPECT_EQ(z.timeLeft(), 5);
  EXPECT_EQ(z.line(), "Get back to the Ammo Supply = 5");
  h.world().setTimeScale(1);
  h.frames(31);  // the wait begun at clock 1.5 ends at 2.5: 30 frames of running time remain
  EXPECT_EQ(z.timeLeft(), 4);
}

}  // namespace
}  // namespace mk
