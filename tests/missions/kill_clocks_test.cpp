// The survival clock, the time limit and pausing of every clock of the kill missions.
#include "missions/kill_missions.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

#include "tests/support/param_names.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;


// Runs small JSON scenes at 60 frames a second and checks what the survival clock, the 120-second
// limit and the level manager's waits show and switch. A scene wires each component to a text line
// or to objects it turns on or off; a test then advances a set number of frames and reads those
// objects. Frames count from 0, so the first 60 end with frame 59. A text shows the value from
// before the current frame's own step, so the stored value can be one step ahead of it.
std::string surviveScene(float timePassed) {
  return json{{"name", "survive"},
              {"objects",
               {{{"id", "clock"},
                 {"components",
                  {{{"type", "SurviveMission"}, {"timePassed", timePassed}, {"countdownText", "line"}, {"TextObj", "panel"}}}}},
                {{"id", "panel"}, {"active", false}, {"children", {{{"id", "line"}, {"components", {{{"type", "Text"}}}}}}}}}}}
      .dump();
}

struct SurviveCase {
  float start;
  const char* firstLine;
};

class SurviveLine : public ::testing::TestWithParam<SurviveCase> {};

TEST_P(SurviveLine, FirstFrameShowsTheStartingTimeWithOneDecimal) {
  Harness h(surviveScene(GetParam().start));
  EXPECT_TRUE(h.obj("panel").active()) << "the display is shown at creation";
  h.frames(1);
  EXPECT_EQ(h.get<Text>("line").text(), GetParam().firstLine);
}

// 12.34 and 59.96 show that the decimal is rounded, not cut off (59.96 gives 60.0), and -1.5 that
// a negative start is not raised to 0. Test names are built from the expected lines, so two cases
// must not share one.
INSTANTIATE_TEST_SUITE_P(Survive, SurviveLine,
                         ::testing::Values(SurviveCase{0, "Survived = 0.0"}, SurviveCase{12.34f, "Survived = 12.3"},
                                           SurviveCase{59.96f, "Survived = 60.0"}, SurviveCase{-1.5f, "Survived = -1.5"}),
                         [](const auto& info) { return testing::wordsOf(info.param.firstLine); });

TEST(SurviveMission, LineShowsTheTimeUpToThePreviousFrame) {
  Harness h(surviveScene(0));
  h.frames(60);
  EXPECT_EQ(h.get<Text>("line").text(), "Survived = 1.0");  // frame 59: 59 frames survived
  EXPECT_NEAR(h.get<SurviveMission>("clock").timePassed, 1.0f, 1e-5);
  // 660 frames have run, so the text holds 659 / 60 = 10.98, rounded to 11.0.
  h.frames(600);
  EXPECT_EQ(h.get<Text>("line").text(), "Survived = 11.0");
}

// The limit object starts inactive, so its countdown begins when a test activates it and not with
// the scene. No timeLeft is given, which leaves the component's own 120.
constexpr const char* kTimeLimit = R"({"name": "limit", "objects": [
  {"id": "limit", "active": false,
   "components": [{"type": "TimeBasedMission", "countdownText": "line", "TextObj": "panel", "ObjTrigger": "failed"}]},
  {"id": "panel", "active": false, "children": [{"id": "line", "components": [{"type": "Text"}]}]},
  {"id": "failed", "active": false}]})";

TEST(TimeBasedMission, CountsFromItsActivationAndRunsOutOnceAfter120Seconds) {
  Harness h(kTimeLimit);
  h.frames(30);
  h.obj("limit").setActive(true);  // created at clock 0.5: the first decrement is due at 1.5
  EXPECT_TRUE(h.obj("panel").active());
  h.frames(1);
  EXPECT_EQ(h.get<Text>("line").text(), "Time Left = 120");
  h.frames(60);  // frame 90 lowers the count after its evaluation
  EXPECT_EQ(h.get<Text>("line").text(), "Time Left = 120");
  h.frames(1);
  EXPECT_EQ(h.get<Text>("line").text(), "Time Left = 119");

  h.frames(7139);  // through frame 7230, which makes the 120th decrement after its evaluation
  EXPECT_EQ(h.get<TimeBasedMission>("limit").timeLeft, 0);
  EXPECT_EQ(h.get<Text>("line").text(), "Time Left = 1");
  EXPECT_FALSE(h.obj("failed").active());
  h.frames(1);
  EXPECT_EQ(h.get<Text>("line").text(), "Time Left = 0");
  EXPECT_FALSE(h.obj("panel").active());
  EXPECT_TRUE(h.obj("failed").active());

  // Run out for good: re-applied every frame, the count never goes below 0.
  h.obj("panel").setActive(true);
  h.obj("failed").setActive(false);
  // 300 frames are five seconds, time for five more decrements if the countdown still ran.
  h.frames(300);
  EXPECT_EQ(h.get<TimeBasedMission>("limit").timeLeft, 0);
  EXPECT_FALSE(h.obj("panel").active());
  EXPECT_TRUE(h.obj("failed").active());
}

// Nothing here is tagged Flesh, so the manager finds no enemies in its first frame and starts
// waiting at once.
constexpr const char* kAllClocks = R"({"name": "clocks", "objects": [
  {"id": "limit", "components": [{"type": "TimeBasedMission", "timeLeft": 5, "countdownText": "limitLine", "ObjTrigger": "failed"}]},
  {"id": "limitLine", "components": [{"type": "Text"}]},
  {"id": "failed", "active": false},
  {"id": "clock", "components": [{"type": "SurviveMission", "countdownText": "clockLine"}]},
  {"id": "clockLine", "components": [{"type": "Text"}]},
  {"id": "manager", "components": [{"type": "LevelManager", "ObjTrigger1": "onward"}]},
  {"id": "onward", "active": false}]})";

TEST(KillMissionClocks, TimeScaleZeroStopsTheLimitTheSurvivalClockAndTheManagerWaits) {
  Harness h(kAllClocks);
  h.frames(30);  // clock 0.5; the manager's first wait began at frame 0
  h.world().setTimeScale(0);
  h.frames(600);
  EXPECT_EQ(h.get<Text>("limitLine").text(), "Time Left = 5");
  EXPECT_EQ(h.get<Text>("clockLine").text(), "Survived = 0.5");
  EXPECT_FALSE(h.obj("onward").active());

  // Running again, the manager opens the way at clock 6.0333, 332 frames on.
  h.world().setTimeScale(1);
  // Each wait ends at the first frame more than 3 s on, 181 frames later, so the second ends at
  // frame 362. 30 frames ran before the pause and these 332 reach frame 361. The limit of 5 runs
  // out on the way, at clock 5.
  h.frames(332);
  EXPECT_FALSE(h.obj("onward").active());
  EXPECT_TRUE(h.obj("failed").active());
  h.frames(1);
  EXPECT_TRUE(h.obj("onward").active());
  EXPECT_EQ(h.get<Text>("clockLine").text(), "Survived = 6.0");
}

}  // namespace
}  // namespace mk
