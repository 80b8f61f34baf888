// The rewarded video: its listener's lifetime, one request before the first frame, and the outcomes.
#include "ads/rewarded_ad_show.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::Harness;
using Lines = std::vector<std::string>;

constexpr const char* kScene =
    R"({ "name": "rewards", "objects": [ { "id": "ad", "components": [ { "type": "RewardedAdShow" } ] } ] })";

int requests(Harness& h, const std::string& name) {
  auto it = h.rec().ads.find(name);
  return it == h.rec().ads.end() ? 0 : it->second;
}

std::string privateString(Harness& h, const char* field) {
  auto& c = h.get<RewardedAdShow>("ad");
  return *static_cast<std::string*>(c.classInfo().field(field)->address(c));
}

TEST(RewardedAdShow, InitialisesWithTheBuildSettingsAndShowsAReadyPlacementOnce) {
  Harness h(kScene, {}, {}, {{"adGameId", "1234567"}, {"adTestMode", true}});
  EXPECT_EQ(requests(h, "network.addListener"), 1);  // at creation, before any frame
  EXPECT_EQ(requests(h, "network.initialize"), 1);
  EXPECT_EQ(privateString(h, "gameId"), "1234567");
  auto& c = h.get<RewardedAdShow>("ad");
  EXPECT_TRUE(*static_cast<bool*>(c.classInfo().field("testMode")->address(c)));

  h.world().scriptedNetwork().setReady(kRewardedPlacement, true);
  h.frames(30);
  EXPECT_TRUE(h.world().scriptedNetwork().showing(kRewardedPlacement));
  EXPECT_EQ(requests(h, "network.show"), 1);
  EXPECT_EQ(h.rec().logLines, Lines{std::string(kRewardedShowing)});
  // The volume and time scale are not this component's business.
  EXPECT_EQ(h.world().timeScale(), 1);
  EXPECT_EQ(h.world().volume(), 1);
}

TEST(RewardedAdShow, NotReadyAtTheFirstFrameIsOnlyALogLineAndIsNeverAskedAgain) {
  Harness h(kScene);
  h.frames(1);
  h.world().scriptedNetwork().setReady(kRewardedPlacement, true);  // ready too late
  h.frames(60);
  EXPECT_EQ(requests(h, "network.isReady"), 1);
  EXPECT_EQ(requests(h, "network.show"), 0);
  EXPECT_EQ(h.rec().logLines, Lines{std::string(kRewardedNotReady)});
}

struct Outcome {
  const char* name;
  std::string placement;  // the one finished: not tested by the listener
  ShowResult result;
  Lines afterShowing;
};

class RewardedOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(RewardedOutcome, OnlyAFailureIsWarnedAboutAndNoResultRewards) {
  const Outcome& o = GetParam();
  Harness h(kScene);
  ScriptedNetwork& n = h.world().scriptedNetwork();
  n.setReady(kRewardedPlacement, true);
  n.setReady("", true);
  h.frames(1);
  if (o.placement.empty()) n.show();  // shown by someone else; the outcome still reaches the listener
  ASSERT_TRUE(n.finish(o.placement, o.result));
  h.frames(5);
  Lines want{std::string(kRewardedShowing)};
  want.insert(want.end(), o.afterShowing.begin(), o.afterShowing.end());
  EXPECT_EQ(h.rec().logLines, want);
  EXPECT_EQ(requests(h, "network.show"), o.placement.empty() ? 2 : 1);  // nothing asked again
}

const Outcome kOutcomes[] = {
    {"Failed", "rewardedVideo", ShowResult::Failed, {std::string(kRewardedFailed)}},
    {"Skipped", "rewardedVideo", ShowResult::Skipped, {}},
    {"Finished", "rewardedVideo", ShowResult::Finished, {}},
    {"FailedOnAnotherPlacement", "", ShowResult::Failed, {std::string(kRewardedFailed)}},
};
INSTANTIATE_TEST_SUITE_P(Results, RewardedOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& i) { return std::string(i.param.name); });

// The outcome of a video still showing when its component goes: delivered to nobody.
TEST(RewardedAdShow, AnOutcomeAfterTheComponentWentReachesNothing) {
  for (const bool leaveScene : {true, false}) {
    SCOPED_TRACE(leaveScene ? "scene left" : "object destroyed");
    auto h = Harness::fromGame("games/demo/game.json", "ads");
    ScriptedNetwork& n = h->world().scriptedNetwork();
    n.setReady(kRewardedPlacement, true);
    h->frames(1);
    ASSERT_TRUE(n.showing(kRewardedPlacement));
    if (leaveScene) h->world().loadScene("intro");
    else h->world().destroy(h->obj("rewarded"));
    h->frames(1);
    EXPECT_EQ(n.listenerCount(), 0u);
    EXPECT_EQ(requests(*h, "network.removeListener"), 1);
    ASSERT_TRUE(n.finish(kRewardedPlacement, ShowResult::Failed));
    h->frames(1);
    EXPECT_EQ(std::count(h->rec().logLines.begin(), h->rec().logLines.end(), kRewardedFailed), 0);
  }
}

// A reload makes a new component: it registers and initialises again, and the network takes both calls.
TEST(RewardedAdShow, AReloadRegistersTheNewComponentInPlaceOfTheOld) {
  Harness h(kScene);
  ScriptedNetwork& n = h.world().scriptedNetwork();
  n.setReady(kRewardedPlacement, true);
  h.frames(1);
  h.world().loadScene(0);
  h.frames(1);
  EXPECT_EQ(requests(h, "network.initialize"), 2);
  EXPECT_EQ(n.listenerCount(), 1u);
  ASSERT_TRUE(n.finish(kRewardedPlacement, ShowResult::Failed));
  EXPECT_EQ(std::count(h.rec().logLines.begin(), h.rec().logLines.end(), kRewardedFailed), 1);
}

}  // namespace
}  // namespace mk
