// Level-complete panels: the freeze of every frame while shown, and where each button leads.
#include "levelflow/complete_panels.h"
#include "platform/ui.h"
#include "tests/levelflow/levelflow_support.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::Harness;
using testing::stored;


constexpr const char* kGame = "tests/levelflow/fixtures/panels/game.json";

struct PanelCase {
  const char* panel;  // the panel's object in the fixture
  const char* key;
  // Also the base for the lowered value that the test writes back, `released - 1`.
  int released;
  bool forcesVolume;
};

class Freeze : public ::testing::TestWithParam<PanelCase> {};

TEST_P(Freeze, EveryFrameWhileShownStopsTimeSilencesTheLevelAndRecords) {
  const PanelCase c = GetParam();
  auto h = Harness::fromGame(kGame, "panels");
  // Differs from full volume, so a panel that forces 1 can be told from one that leaves the volume
  // alone.
  h->world().setVolume(0.25);
  h->frames(3);
  EXPECT_EQ(h->world().timeScale(), 1.0) << "nothing happens while the panel is hidden";
  EXPECT_FALSE(stored(*h, c.key));

  h->obj(c.panel).setActive(true);
  h->frames(1);
  EXPECT_EQ(h->world().timeScale(), 0.0);
  EXPECT_FALSE(h->obj("music").activeSelf());
  EXPECT_EQ(stored(*h, c.key), c.released);
  EXPECT_EQ(h->world().volume(), c.forcesVolume ? 1.0 : 0.25);

  // Whatever resumes play in between is undone by the next frame.
  h->world().setTimeScale(1);
  // A second value, different from the first, so a panel that restored a remembered 0.25 would
  // fail too.
  h->world().setVolume(0.5);
  h->obj("music").setActive(true);
  // Lower than the released level because the write rule raises a stored value but does not reduce
  // it: for `mm`, 1 has to become 2 again.
  h->store().setInt(c.key, c.released - 1);
  h->frames(1);
  EXPECT_EQ(h->world().timeScale(), 0.0);
  EXPECT_FALSE(h->obj("music").activeSelf());
  EXPECT_EQ(stored(*h, c.key), c.released) << "rewritten every frame";
  EXPECT_EQ(h->world().volume(), c.forcesVolume ? 1.0 : 0.5);
  // Reached through the base class and the field's declared name, so one test body serves three
  // panel classes. The panel's component must be the first on its object.
  Component& panel = *h->obj(c.panel).components().front();
  EXPECT_TRUE(*static_cast<bool*>(panel.classInfo().field("isPaused")->address(panel)));
}

INSTANTIATE_TEST_SUITE_P(Panels, Freeze,
                         ::testing::Values(PanelCase{"mm", "Level", 2, true}, PanelCase{"mm1", "LevelNew", 12, false},
                                           PanelCase{"mm2", "LevelNew2", 23, false}),
                         [](const auto& info) { return std::string(info.param.panel); });

// One button of a shown panel, clicked between frames: what it leaves right away, then the scene.
struct ButtonCase {
  const char* panel;
  const char* button;
  bool resumes;  // time scale 1 and the level sound back on before the load
  const char* scene;
};

class PanelButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(PanelButtons, LeadOnBackOrHome) {
  const ButtonCase c = GetParam();
  auto h = Harness::fromGame(kGame, "panels");
  h->obj(c.panel).setActive(true);
  // Lets the panel freeze the level first; otherwise a time scale of 1 after the click would prove
  // nothing.
  h->frames(2);
  ASSERT_TRUE(h->get<Button>(c.button).click());
  // Read before another frame runs, because the scene change is looked for only after the next
  // one.
  EXPECT_EQ(h->world().timeScale(), c.resumes ? 1.0 : 0.0);
  EXPECT_EQ(h->obj("music").activeSelf(), c.resumes);
  h->frames(1);
  // For `mmAgain` this is the name the test started with, so it cannot tell a reload from staying.
  // The restart test below uses the hidden panel for that.
  EXPECT_EQ(h->world().activeSceneName(), c.scene);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelButtons,
    ::testing::Values(ButtonCase{"mm", "mmNext", false, "next"},  // time stays frozen
                      ButtonCase{"mm", "mmAgain", true, "panels"}, ButtonCase{"mm", "mmHome", true, "level0"},
                      ButtonCase{"mm1", "mm1Next", true, "next"}, ButtonCase{"mm1", "mm1Home", true, "level0"},
                      ButtonCase{"mm1", "mm1Menu", true, "level0"}, ButtonCase{"mm2", "mm2Next", true, "next"},
                      ButtonCase{"mm2", "mm2Home", true, "level0"}, ButtonCase{"mm2", "mm2Menu", true, "level0"}),
    [](const auto& info) { return std::string(info.param.button); });

TEST(PanelButtons, RestartReloadsTheActiveSceneByItsBuildIndex) {
  auto h = Harness::fromGame(kGame, "panels");
  h->obj("mm").setActive(true);
  h->frames(1);
  h->get<LevelEndNextMM>("mm").RestartLevel();
  h->frames(1);
  // The same index as before the restart, so the index alone does not show a reload; the hidden
  // panel does.
  EXPECT_EQ(h->world().activeSceneIndex(), 1);
  EXPECT_FALSE(h->obj("mm").activeSelf()) << "a fresh copy of the level, panel hidden";
}

}  // namespace
}  // namespace mk
