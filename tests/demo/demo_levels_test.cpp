// The demo game's levels as a player meets them: each load of a level asks for one interstitial, its
// failure panel and its pause panel both replay it with time and sound restored, and each asks again.
#include "platform/ui.h"
#include "tests/support/harness.h"

#include "tests/support/param_names.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::Harness;

int interstitials(Harness& h) {
  auto it = h.rec().ads.find("mediation.showInterstitial");
  return it == h.rec().ads.end() ? 0 : it->second;
}

void click(Harness& h, std::string_view button) {
  ASSERT_TRUE(h.get<Button>(button).click()) << button;
  h.frames(1);  // the load takes effect at the end of the frame
}

class DemoLevel : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoLevel, EveryReplayIsANewStartThatAsksForOneMoreInterstitial) {
  const std::string level = GetParam();
  auto h = Harness::fromGame("games/demo/game.json", level);
  h->frames(2);
  EXPECT_EQ(interstitials(*h), 1);

  h->obj("failedPanel").setActive(true);  // what the level's time-out does
  h->frames(2);
  EXPECT_EQ(h->world().timeScale(), 0);
  EXPECT_EQ(h->world().volume(), 0);
  click(*h, "failedReplay");
  EXPECT_EQ(h->world().activeSceneName(), level);
  EXPECT_FALSE(h->obj("failedPanel").active());
  EXPECT_EQ(h->world().timeScale(), 1);
  EXPECT_EQ(h->world().volume(), 1);
  EXPECT_EQ(interstitials(*h), 2);

  h->world().pressKey(Key::Escape);
  h->frames(1);
  EXPECT_TRUE(h->obj("pausePanel").active());
  EXPECT_EQ(h->world().timeScale(), 0);
  click(*h, "pauseReplay");
  EXPECT_EQ(h->world().activeSceneName(), level);
  EXPECT_EQ(h->world().timeScale(), 1);
  EXPECT_EQ(interstitials(*h), 3);

  // Back to the title from the pause panel: no level starts, so no request.
  h->world().pressKey(Key::Tab);
  h->frames(1);
  click(*h, "pauseMainMenu");
  EXPECT_EQ(h->world().activeSceneName(), "level0");
  h->frames(2);
  EXPECT_EQ(interstitials(*h), 3);
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevel, ::testing::Values("defend", "kill", "missions", "interactables", "story"),
                         [](const auto& info) { return testing::wordsOf(info.param); });

}  // namespace
}  // namespace mk
