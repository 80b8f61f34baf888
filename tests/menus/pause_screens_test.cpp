// Pause and failure screens: the two toggles of one frame, a resume under the failure panel, the
// restore and the interstitial of each level start, missing references, and the GUI pause's buttons.
#include "menus/pause_screens.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::Harness;

constexpr const char* kGame = "tests/menus/fixtures/game.json";

// Looks the name up with find, so asking about a request that was never made gives 0 and adds no
// entry to the record.
int requests(Harness& h, const std::string& name) {
  auto it = h.rec().ads.find(name);
  return it == h.rec().ads.end() ? 0 : it->second;
}

// Counts log lines equal to the whole text; a line that merely contains it does not count.
long count(Harness& h, std::string_view line) { return std::count(h.rec().logLines.begin(), h.rec().logLines.end(), line); }

struct ToggleCase {
  const char* name;
  bool startPaused;
  std::vector<Key> keys;  // going down in one frame
  // The state expected after that frame, not the one it starts from.
  bool paused;
};

// Two keys in one frame cancel out: from running, Escape pauses and Tab then sees the paused state
// and resumes, so BothLeaveRunning expects false.
const ToggleCase kToggles[] = {
    {"EscapePauses", false, {Key::Escape}, true},
    {"TabPauses", false, {Key::Tab}, true},
    {"BothLeaveRunning", false, {Key::Escape, Key::Tab}, false},
    {"EscapeResumes", true, {Key::Escape}, false},
    {"BothLeavePaused", true, {Key::Escape, Key::Tab}, true},
};

class PauseToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(PauseToggle, EachKeyTogglesTestedAgainstTheOneBefore) {
  const ToggleCase& c = GetParam();
  auto h = Harness::fromGame(kGame, "pause_level");
  auto& menu = h->get<PauseMenu>("pause");
  if (c.startPaused) menu.PauseGame();
  // A paused start has to last through a frame without keys before the presses are tried.
  h->frames(1);
  // All presses are queued before the single frame below; a frame between them would test two
  // separate toggles instead.
  for (Key k : c.keys) h->world().pressKey(k);
  h->frames(1);
  EXPECT_EQ(menu.isPaused, c.paused);
  EXPECT_EQ(h->obj("panel").active(), c.paused);
  EXPECT_EQ(h->obj("music").active(), !c.paused);
  EXPECT_EQ(h->world().timeScale(), c.paused ? 0 : 1);
}

// The name becomes part of the test's name, so each row needs a distinct one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Keys, PauseToggle, ::testing::ValuesIn(kToggles), [](const auto& i) { return std::string(i.param.name); });

// Without its panel or its sound object the pause still freezes and resumes; the steps of the
// missing object are skipped.
TEST(PauseMenu, MissingPanelOrSoundIsSkipped) {
  // Each fragment is spliced in right after the component's type, so one that adds a field brings
  // its own leading comma.
  for (const char* fields : {R"()", R"(, "pauseMenu": "panel")", R"(, "LevelSound": "music")"}) {
    SCOPED_TRACE(fields);
    Harness h(std::string(R"({"objects": [ {"id": "panel", "active": false}, {"id": "music"},
                                           {"id": "pause", "components": [ {"type": "PauseMenu")") +
              fields + "} ] } ] }");
    h.world().pressKey(Key::Escape);
    h.frames(1);
    EXPECT_TRUE(h.get<PauseMenu>("pause").isPaused);
    EXPECT_EQ(h.world().timeScale(), 0);
    // The Escape of the previous frame must no longer count here: together with Tab it would
    // toggle twice and leave the game paused.
    h.world().pressKey(Key::Tab);
    h.frames(1);
    EXPECT_FALSE(h.get<PauseMenu>("pause").isPaused);
    EXPECT_EQ(h.world().timeScale(), 1);
    // Holds for all three variants: an unreferenced object was never touched, and a referenced one
    // has been switched and switched back.
    EXPECT_FALSE(h.obj("panel").active());
    EXPECT_TRUE(h.obj("music").active());
  }
}

// The failure panel wins every frame: a resume lasts until the next frame.
TEST(MissionFailedNew, HoldsTheGameFrozenAndSilentThroughAResume) {
  auto h = Harness::fromGame(kGame, "pause_level");
  h->frames(1);
  h->obj("failed").setActive(true);
  h->frames(3);
  EXPECT_TRUE(h->get<MissionFailedNew>("failed").isPaused);
  EXPECT_EQ(h->world().timeScale(), 0);
  EXPECT_EQ(h->world().volume(), 0);
  EXPECT_EQ(count(*h, kShowAds), 3);  // once a frame

  h->get<PauseMenu>("pause").ResumeGame();
  // The resume acts at once, before any frame has run; the frame after it lets the panel freeze
  // the game again.
  EXPECT_EQ(h->world().timeScale(), 1);
  h->frames(1);
  EXPECT_EQ(h->world().timeScale(), 0);
  EXPECT_EQ(h->world().volume(), 0);
  EXPECT_EQ(count(*h, kShowAds), 4);
}

// Neither button restores anything before loading: the scene loaded does, at creation.
TEST(MissionFailedNew, EveryWayOutStartsTheNextSceneWithTimeAndSound) {
  struct Way {
    const char* name;
    void (*leave)(Harness&);
    const char* scene;
    // Total since the harness was created, including the request made by the first start of
    // pause_level. Replaying starts that level again and gives 2, while level0 adds none and
    // leaves 1.
    int interstitials;
  };
  const Way ways[] = {
      {"replay", [](Harness& h) { h.get<MissionFailedNew>("failed").replayLevel(); }, "pause_level", 2},
      {"pause menu replay", [](Harness& h) { h.get<PauseMenu>("pause").replayLevel(); }, "pause_level", 2},
      {"main menu", [](Harness& h) { h.get<MissionFailedNew>("failed").mainMenu(); }, "level0", 1},
      {"pause menu main menu", [](Harness& h) { h.get<PauseMenu>("pause").MainMenu(); }, "level0", 1},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    auto h = Harness::fromGame(kGame, "pause_level");
    EXPECT_EQ(requests(*h, "mediation.showInterstitial"), 1);
    h->obj("failed").setActive(true);
    // Lets the failure panel take time and sound to 0, so the values of 1 checked after the load
    // show a real restore.
    h->frames(2);
    w.leave(*h);
    EXPECT_EQ(h->world().timeScale(), 0);  // until the load at the end of the frame
    h->frames(1);
    EXPECT_EQ(h->world().activeSceneName(), w.scene);
    EXPECT_EQ(h->world().timeScale(), 1);
    EXPECT_EQ(h->world().volume(), 1);
    EXPECT_EQ(requests(*h, "mediation.showInterstitial"), w.interstitials);
    EXPECT_EQ(count(*h, kInterstitialRequest), w.interstitials);
  }
}

TEST(PauseScript, BothKeysPauseAndAPressWhilePausedKeepsItPaused) {
  auto hp = Harness::fromGame(kGame, "pause_script");
  Harness& h = *hp;
  h.world().setCursor(false, CursorLock::Locked);
  // Unlike PauseMenu, where two keys in one frame cancel out, both together must still pause here.
  h.world().pressKey(Key::Escape);
  h.world().pressKey(Key::Tab);
  h.frames(1);
  EXPECT_TRUE(h.get<PauseScript>("p").pause);
  EXPECT_EQ(h.world().timeScale(), 0);
  EXPECT_EQ(h.world().cursorLock(), CursorLock::None);
  EXPECT_FALSE(h.world().cursorVisible());  // only the lock is turned off
  h.world().pressKey(Key::Tab);
  h.frames(1);
  EXPECT_TRUE(h.get<PauseScript>("p").pause);
}

TEST(PauseScript, ButtonsAtTheirRectanglesResumeOrLeave) {
  auto hp = Harness::fromGame(kGame, "pause_script");
  Harness& h = *hp;
  h.world().setCursor(false, CursorLock::Locked);
  h.frames(1);
  EXPECT_TRUE(h.rec().lastGui.empty());  // nothing while running
  h.world().pressKey(Key::Escape);
  h.frames(1);
  const auto& draws = h.rec().lastGui;
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]["text"], "Return");
  EXPECT_EQ(draws[0]["rect"], (nlohmann::json{96, 270, 640, 270}));
  EXPECT_EQ(draws[1]["text"], "Main Menu");
  // This x is not a whole number, so it is compared within a tolerance; the other coordinates are
  // compared exactly.
  EXPECT_NEAR(draws[1]["rect"][0].get<double>(), 1097.14, 0.01);
  EXPECT_EQ(draws[1]["rect"][1], 270);

  // Inside "Return", which spans x 96 to 736 and y 270 to 540.
  h.world().clickAt(100, 300);
  h.frames(1);
  EXPECT_FALSE(h.get<PauseScript>("p").pause);
  EXPECT_EQ(h.world().timeScale(), 1);
  EXPECT_EQ(h.world().cursorLock(), CursorLock::None);  // not locked again

  // The buttons are drawn only while paused, so the game has to be paused again before "Main Menu"
  // can be clicked.
  h.world().pressKey(Key::Escape);
  h.frames(1);
  // Right of the left edge of "Main Menu" at 1097.14 and well past the end of "Return" at 736, so
  // only the second button can take the click.
  h.world().clickAt(1200, 300);
  h.frames(1);
  EXPECT_EQ(h.world().activeSceneName(), "level0");
  EXPECT_EQ(h.world().timeScale(), 1);
}

}  // namespace
}  // namespace mk
