// The counted collection: its screen rectangles, the tally's and the closing message's timelines,
// the reach of each member, pausing.
#include "missions/tally.h"
#include "tests/missions/missions_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::guiTexts;
using testing::Harness;
using Texts = std::vector<std::string>;


struct Screen {
  int w, h;
  Rect icon, tally, closing;
};

// Integer quotients, truncated towards zero (the closing rectangle starts above the top edge).
const Screen kScreens[] = {
    {1920, 1080, {960, 540, 96, 96}, {19, 108, 1920, 1080}, {19, -108, 1920, 1080}},
    {1366, 768, {683, 384, 68, 68}, {13, 76, 1366, 768}, {13, -76, 1366, 768}},
    {801, 599, {400, 299, 40, 40}, {8, 59, 801, 599}, {8, -59, 801, 599}},
};

TEST(Tally, ScreenRectangles) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(fmt::format("{}x{}", s.w, s.h));
    EXPECT_EQ(tallyIconRect(s.w, s.h), s.icon);
    EXPECT_EQ(tallyTextRect(s.w, s.h), s.tally);
    EXPECT_EQ(tallyClosingRect(s.w, s.h), s.closing);
  }
}

constexpr const char* kTargets1 = R"("ObjTrigger1": "blocker", "ObjTrigger2": "exit")";
constexpr const char* kTargets2 =
    R"("ObjTrigger": "exit", "Obj1Trigger": "exit2", "Obj2Trigger": "blocker", "Obj3Trigger": "blocker2")";

// The view at the origin looks along +z at "a" (3 units); "b" lies 3 units to the right.
std::string scene(std::string_view type = "Objective1Script", std::string_view objectives = R"(,
    {"id": "a", "tag": "Objective", "position": [0, 0, 3.5], "collider": {"box": [1, 1, 1]}},
    {"id": "b", "tag": "Objective", "position": [3.5, 0, 0], "collider": {"box": [1, 1, 1]}})") {
  return fmt::format(R"({{"name": "s", "objects": [
    {{"id": "view", "components": [{{"type": "{}", "textureIcon": "hand.png", "fontToUse": {{"fontSize": 30}},
      "pickupSound": "pop.wav", {}}}]}},
    {{"id": "blocker"}}, {{"id": "blocker2"}}, {{"id": "exit", "active": false}}, {{"id": "exit2", "active": false}}{}]}})",
                     type, type == "Objective1Script" ? kTargets1 : kTargets2, objectives);
}

void take(Harness& h) {
  h.press("Use");
  h.frames(1);
}
void lookRight(Harness& h) { h.obj("view").setRotation(eulerDegrees({0, 90, 0})); }

TEST(Tally, DrawsTheIconAndTheTallyOverTheirRectanglesOnA1920By1080Screen) {
  Harness h(scene());
  h.frames(1);
  ASSERT_EQ(h.rec().lastGui.size(), 1u);
  EXPECT_EQ(h.rec().lastGui[0]["kind"], "texture");
  EXPECT_EQ(h.rec().lastGui[0]["picture"], "hand.png");
  EXPECT_EQ(h.rec().lastGui[0]["rect"], (nlohmann::json{960, 540, 96, 96}));
  take(h);
  ASSERT_EQ(h.rec().lastGui.size(), 2u);
  EXPECT_EQ(h.rec().lastGui[1]["kind"], "label");
  EXPECT_EQ(h.rec().lastGui[1]["rect"], (nlohmann::json{19, 108, 1920, 1080}));
  EXPECT_EQ(h.rec().lastGui[1]["text"], "Collected 1/2 Red Balloons");
  EXPECT_EQ(h.rec().sounds["pop.wav"], 1);
}

TEST(Tally, ACollectionFromFirstTakeToTheClosingMessage) {
  Harness h(scene());
  h.frames(10);
  take(h);  // frame 10
  auto& t = h.get<Objective1Script>("view");
  EXPECT_EQ(t.collectedKeys, 1);
  EXPECT_EQ(t.maxKeys, 2);
  h.frames(119);  // through frame 129: the tally stays for 2 s
  EXPECT_EQ(guiTexts(h), Texts{"Collected 1/2 Red Balloons"});
  h.frames(1);
  EXPECT_EQ(guiTexts(h), Texts{});

  // Countdowns begun during that display end up to 2 s after it; the next take comes later.
  lookRight(h);
  h.frames(150);
  take(h);  // frame 281
  EXPECT_EQ(guiTexts(h), Texts{"Collected 2/2 Red Balloons"});
  h.frames(119);
  EXPECT_EQ(guiTexts(h), Texts{"Collected 2/2 Red Balloons"});
  h.frames(1);  // frame 401: the tally has gone, the closing message is drawn above the top edge
  EXPECT_EQ(guiTexts(h), Texts{"All Red Balloons Collected. Get Back In Your Car!"});
  EXPECT_EQ(h.rec().lastGui[0]["rect"], (nlohmann::json{19, -108, 1920, 1080}));
  h.frames(59);
  EXPECT_FALSE(h.obj("exit").active());
  EXPECT_TRUE(h.obj("blocker").active());
  h.frames(1);  // 1 s into the message
  EXPECT_TRUE(h.obj("exit").active());
  EXPECT_FALSE(h.obj("blocker").active());
  h.frames(59);
  EXPECT_EQ(guiTexts(h), Texts{"All Red Balloons Collected. Get Back In Your Car!"});
  h.frames(1);  // 2 s into it: gone for good
  EXPECT_EQ(guiTexts(h), Texts{});
  h.frames(300);
  EXPECT_EQ(guiTexts(h), Texts{});
}

TEST(Tally, NothingToCollectShowsTheClosingMessageAtOnceAndSwitchesASecondLater) {
  Harness h(scene("Objective2Script", R"(, {"id": "late", "tag": "Objective", "active": false})"));
  h.frames(1);
  EXPECT_EQ(h.get<Objective2Script>("view").maxKeys, 0);
  EXPECT_EQ(guiTexts(h), Texts{"All Teddy Bears Collected. Get Out Of Here!!!."});
  h.frames(59);
  EXPECT_FALSE(h.obj("exit").active());
  h.frames(1);
  for (auto [id, on] : {std::pair{"exit", true}, {"exit2", true}, {"blocker", false}, {"blocker2", false}})
    EXPECT_EQ(h.obj(id).active(), on) << id;
}

TEST(Tally, ATakeOneAndAHalfSecondsLaterIsShownOnlyHalfASecond) {
  Harness h(scene());
  take(h);  // frame 0
  lookRight(h);
  h.frames(89);
  take(h);  // frame 90
  EXPECT_EQ(guiTexts(h), Texts{"Collected 2/2 Red Balloons"});
  h.frames(29);
  EXPECT_EQ(guiTexts(h), Texts{"Collected 2/2 Red Balloons"});
  h.frames(1);  // frame 120: 2 s after the first take
  EXPECT_EQ(guiTexts(h), Texts{"All Red Balloons Collected. Get Back In Your Car!"});
}

TEST(Tally, ATakeTwoAndAHalfSecondsLaterIsClearedBeforeItIsDrawn) {
  Harness h(scene());
  take(h);  // frame 0
  lookRight(h);
  h.frames(149);
  // Frame 150: the take is counted, but a countdown begun during the first display ends in the same
  // frame, before the GUI pass, so the tally never shows and the closing message follows at once.
  take(h);
  EXPECT_EQ(h.get<Objective1Script>("view").collectedKeys, 2);
  EXPECT_EQ(guiTexts(h), Texts{"All Red Balloons Collected. Get Back In Your Car!"});
}

TEST(Tally, ObjectsTakenBeyondThoseCountedCanShowTheMessageEarlyOrNever) {
  Harness h(scene("Objective1Script", R"(,
    {"id": "a", "tag": "Objective", "position": [0, 0, 3.5], "collider": {"box": [1, 1, 1]}},
    {"id": "late", "tag": "Objective", "active": false, "position": [3.5, 0, 0], "collider": {"box": [1, 1, 1]}})"));
  h.obj("late").setActive(true);
  lookRight(h);
  take(h);
  EXPECT_EQ(guiTexts(h), Texts{"Collected 1/1 Red Balloons"});
  h.frames(120);  // the message shows though "a" is still there
  EXPECT_EQ(guiTexts(h), Texts{"All Red Balloons Collected. Get Back In Your Car!"});
  EXPECT_TRUE(h.find("a"));

  // A take within the tally's 2 s pushes the count past the maximum: no message ever.
  Harness h2(scene("Objective1Script", R"(,
    {"id": "a", "tag": "Objective", "position": [0, 0, 3.5], "collider": {"box": [1, 1, 1]}},
    {"id": "late", "tag": "Objective", "active": false, "position": [3.5, 0, 0], "collider": {"box": [1, 1, 1]}})"));
  h2.obj("late").setActive(true);
  take(h2);
  lookRight(h2);
  h2.frames(30);
  take(h2);
  EXPECT_EQ(guiTexts(h2), Texts{"Collected 2/1 Red Balloons"});
  h2.frames(400);
  EXPECT_EQ(guiTexts(h2), Texts{});
}

TEST(Tally, TeddyBearsAreReachedAtThreeUnitsAndRedBalloonsAtFive) {
  const char* at4 = R"(, {"id": "a", "tag": "Objective", "position": [0, 0, 4.5], "collider": {"box": [1, 1, 1]}})";
  for (auto [type, reached] : {std::pair{"Objective1Script", true}, std::pair{"Objective2Script", false}}) {
    Harness h(scene(type, at4));
    take(h);
    EXPECT_EQ(h.find("a") == nullptr, reached) << type;
    EXPECT_EQ(h.get<Tally>("view").looking, reached) << type;
  }
}

TEST(Tally, PausedTheTallyAndTheMessageStayAndNothingIsSwitched) {
  Harness h(
      scene("Objective1Script", R"(, {"id": "a", "tag": "Objective", "position": [0, 0, 3.5], "collider": {"box": [1, 1, 1]}})"));
  take(h);
  h.world().setTimeScale(0);
  h.frames(500);
  EXPECT_EQ(guiTexts(h), Texts{"Collected 1/1 Red Balloons"});
  h.world().setTimeScale(1);
  h.frames(120);
  EXPECT_EQ(guiTexts(h), Texts{"All Red Balloons Collected. Get Back In Your Car!"});
  h.world().setTimeScale(0);
  h.frames(500);
  EXPECT_EQ(guiTexts(h), Texts{"All Red Balloons Collected. Get Back In Your Car!"});
  EXPECT_FALSE(h.obj("exit").active());
  h.world().setTimeScale(1);
  h.frames(60);
  EXPECT_TRUE(h.obj("exit").active());
}

}  // namespace
}  // namespace mk
