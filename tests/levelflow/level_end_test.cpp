// Level end triggers: the fade step per GUI pass, the "level" they offer, the wait before the load;
// the forest stage switch.
#include "levelflow/level_end.h"
#include "tests/levelflow/levelflow_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mk {
namespace {

using nlohmann::json;
using testing::enter;
using testing::Harness;
using testing::stored;


// An end trigger at the origin, a crate (any collider ends the level) and a marker that the test
// hides: it shows again only in a freshly loaded copy of the scene.
std::string endScene(const std::string& cls, int levelNumber) {
  return json{{"name", "s"},
              {"objects",
               {{{"id", "end"},
                 {"collider", {{"box", {2, 2, 2}}, {"trigger", true}}},
                 {"components", {{{"type", cls}, {"loadNewLevel", 0}, {"fade", "black.png"}, {"levelNumber", levelNumber}}}}},
                {{"id", "marker"}},
                {{"id", "crate"}, {"position", {-5, 0, 0}}, {"body", "kinematic"}, {"collider", {{"box", {1, 1, 1}}}}}}}}
      .dump();
}

// Runs frames with the crate inside until the trigger is active; that frame's GUI passes have run.
template <class T>
T& reach(Harness& h, bool holdUse = false) {
  h.obj("marker").setActive(false);
  if (holdUse) h.hold("Use");
  h.obj("crate").setPosition({0, 0, 0});
  for (int i = 0; i < 10 && !h.get<T>("end").triggerActive; ++i) h.frames(1);
  EXPECT_TRUE(h.get<T>("end").triggerActive);
  return h.get<T>("end");
}

struct FadeCase {
  int fps, passes;
  double timeScale;
};

class FadeStep : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeStep, EachGuiPassClosesTwiceTheFrameTimeOfTheDistanceToOpaque) {
  const FadeCase c = GetParam();
  WorldOptions o;
  o.fps = c.fps;
  o.guiPassesPerFrame = c.passes;
  Harness h(endScene("EndLevel", 1), o);
  EndLevel& end = reach<EndLevel>(h);
  h.world().setTimeScale(c.timeScale);
  float expected = end.alphaLerp;
  const float t = std::min(1.0f, 2.0f * static_cast<float>(c.timeScale / c.fps));
  for (int f = 0; f < 2; ++f) {  // within the wait of 3 s even at one frame a second
    h.frames(1);
    for (int p = 0; p < c.passes; ++p) expected += (1.0f - expected) * t;
    EXPECT_FLOAT_EQ(end.alphaLerp, expected);
  }
  // The last pass draws the picture over the whole screen in white at that opacity.
  ASSERT_EQ(h.rec().lastGui.size(), 1u);
  const json& draw = h.rec().lastGui[0];
  EXPECT_EQ(draw["kind"], "texture");
  EXPECT_EQ(draw["picture"], "black.png");
  EXPECT_EQ(draw["rect"], json({0, 0, 1920, 1080}));
  if (expected < 1.0f) {
    EXPECT_EQ(draw["color"], json({1.0, 1.0, 1.0, expected}));
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, FadeStep,
                         ::testing::Values(FadeCase{60, 2, 1.0},  // each call closes a thirtieth
                                           FadeCase{30, 1, 1.0}, FadeCase{60, 3, 0.5},
                                           FadeCase{1, 2, 1.0},    // t limited to 1: opaque at once
                                           FadeCase{60, 2, 0.0}),  // paused: the picture stands still
                         [](const auto& info) {
                           return "fps" + std::to_string(info.param.fps) + "_passes" + std::to_string(info.param.passes) +
                                  "_scale" + std::to_string(static_cast<int>(info.param.timeScale * 10));
                         });

struct WaitCase {
  const char* cls;
  bool holdUse;
  double wait;
};

class WaitBeforeTheLoad : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitBeforeTheLoad, TheSceneLoadsWhenTheFirstSequenceHasWaitedItsTime) {
  const WaitCase c = GetParam();
  Harness h(endScene(c.cls, 1));
  if (c.cls == std::string("EndLevel")) reach<EndLevel>(h, c.holdUse);
  if (c.cls == std::string("EndLevel2")) reach<EndLevel2>(h, c.holdUse);
  if (c.cls == std::string("EndLevelSlow")) reach<EndLevelSlow>(h, c.holdUse);
  // Begun in the GUI pass of the frame just run; due at the frame whose clock is `wait` later.
  const int due = static_cast<int>(std::lround(c.wait * 60));
  h.frames(due - 1);
  EXPECT_FALSE(h.obj("marker").activeSelf()) << "still waiting";
  h.frames(1);
  EXPECT_TRUE(h.obj("marker").activeSelf()) << "build index 0 loaded";
}

INSTANTIATE_TEST_SUITE_P(Triggers, WaitBeforeTheLoad,
                         ::testing::Values(WaitCase{"EndLevel", false, 3.0}, WaitCase{"EndLevel2", true, 3.0},
                                           WaitCase{"EndLevelSlow", false, 1.0}),
                         [](const auto& info) { return std::string(info.param.cls); });

TEST(WaitBeforeTheLoad, APausedGameHoldsTheLoadUntilTimeRunsAgain) {
  Harness h(endScene("EndLevelSlow", 1));
  reach<EndLevelSlow>(h);
  h.world().setTimeScale(0);
  h.frames(120);
  EXPECT_FALSE(h.obj("marker").activeSelf());
  h.world().setTimeScale(1);
  h.frames(60);
  EXPECT_TRUE(h.obj("marker").activeSelf());
}

TEST(EndLevel2, StaysIdleWithoutUseHeld) {
  Harness h(endScene("EndLevel2", 1));
  h.obj("crate").setPosition({0, 0, 0});
  h.frames(30);
  EXPECT_FALSE(h.get<EndLevel2>("end").triggerActive);
  EXPECT_TRUE(h.rec().lastGui.empty());
  h.hold("Use");
  h.frames(2);
  EXPECT_TRUE(h.get<EndLevel2>("end").triggerActive) << "any collider inside, with Use held";
}

// "level" after finishing menu level `levelNumber`: offered when it was on offer, never lowered.
struct OfferCase {
  const char* name;
  std::optional<int> before;
  int levelNumber;
  std::optional<int> after;
};

class OfferedLevels : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferedLevels, FinishingALevelOnOfferOffersTheNextAndNeverLess) {
  const OfferCase c = GetParam();
  std::map<std::string, int> store;
  if (c.before) store["level"] = *c.before;
  Harness h(endScene("EndLevel", c.levelNumber), {}, store);
  reach<EndLevel>(h);
  EXPECT_EQ(stored(h, "level"), c.after);
  EXPECT_EQ(h.get<EndLevel>("end").nextLevel, c.levelNumber + 1);
  h.frames(200);
  EXPECT_EQ(stored(h, "level"), c.after) << "the later sequences wrote nothing else";
  EXPECT_TRUE(h.obj("marker").activeSelf()) << "the next scene loads whatever was written";
}

INSTANTIATE_TEST_SUITE_P(Store, OfferedLevels,
                         ::testing::Values(OfferCase{"TheLastOnOffer", 3, 3, 4}, OfferCase{"AlreadyOffered", 4, 3, 4},
                                           OfferCase{"ReplayOfAnEarlierLevelKeepsTheHigherOffer", 5, 2, 5},
                                           OfferCase{"NotOnOffer", 2, 4, 2},
                                           OfferCase{"NothingStored", std::nullopt, 1, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EndForest, ThePlayerHoldingUseSwitchesTheFourObjectsOnceAndRemovesIt) {
  struct Row {
    const char* tag;
    bool use;
    bool acts;
  };
  for (const Row& r : {Row{"Player", false, false}, Row{"Untagged", true, false}, Row{"Player", true, true}}) {
    SCOPED_TRACE(std::string(r.tag) + (r.use ? " holding Use" : ""));
    Harness h(json{
        {"name", "s"},
        {"objects",
         {{{"id", "forest"},
           {"collider", {{"box", {2, 2, 2}}, {"trigger", true}}},
           {"components",
            {{{"type", "EndForest"}, {"ObjTrigger", "a"}, {"ObjTrigger1", "b"}, {"ObjTrigger2", "c"}, {"ObjTrigger3", "d"}}}},
           {"children", {{{"id", "part"}}}}},
          {{"id", "a"}, {"active", false}},
          {{"id", "b"}},
          {{"id", "c"}, {"active", false}},
          {{"id", "d"}, {"active", false}},
          {{"id", "who"}, {"tag", r.tag}, {"position", {-5, 0, 0}}, {"body", "kinematic"}, {"collider", {{"sphere", 0.5}}}}}}}
                  .dump());
    enter(h, "who");
    if (r.use) h.hold("Use");  // pressed once inside: it acts while staying, not only on entering
    h.frames(2);
    EXPECT_EQ(h.obj("a").activeSelf(), r.acts);
    EXPECT_EQ(h.obj("b").activeSelf(), !r.acts);
    EXPECT_EQ(h.obj("c").activeSelf(), r.acts);
    EXPECT_EQ(h.obj("d").activeSelf(), r.acts);
    EXPECT_EQ(h.find("forest") != nullptr, !r.acts);
    EXPECT_EQ(h.find("part") != nullptr, !r.acts) << "with everything beneath it";
  }
}

}  // namespace
}  // namespace mk
