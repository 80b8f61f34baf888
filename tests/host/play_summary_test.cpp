// The run's summary: which stays in a level count as completed, the time played and the stored keys.
#include "host/scenarios/play_summary.h"
#include "levelflow/progress.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mk {
namespace {

using testing::Harness;

PlaySummary summary() { return PlaySummary({progress::kKeys.begin(), progress::kKeys.end()}); }

void frames(Harness& h, PlaySummary& s, int n) {
  for (int i = 0; i < n; ++i) {
    h.world().runFrame();
    s.frame(h.world(), h.store());
  }
}

std::vector<std::string> lines(const PlaySummary& s, const Store& store) {
  std::ostringstream out;
  s.write(out, store);
  std::vector<std::string> v;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// A failed try is a stay of its own: the replay loads the same scene again. Only the stay in which
// progress went up counts; the level the run ends in is unfinished.
TEST(PlaySummary, AReplayedFailureIsUnfinishedAndTheStayThatRaisesProgressCompleted) {
  auto h = Harness::fromGame("games/demo/game.json", "defend", {}, {{"level", 1}});
  PlaySummary s = summary();
  frames(*h, s, 2);
  h->obj("failedPanel").setActive(true);
  frames(*h, s, 2);
  h->get<Button>("failedReplay").click();
  frames(*h, s, 2);
  h->obj("exit").setActive(true);
  h->obj("player").setPosition({0, 1, 12});
  for (int i = 0; i < 400 && h->world().activeSceneName() == "defend"; ++i) frames(*h, s, 1);
  ASSERT_EQ(h->world().activeSceneName(), "kill");
  frames(*h, s, 30);
  s.runEnded(h->world(), h->store());

  EXPECT_EQ(s.completed(), (std::vector<std::string>{"defend"}));
  EXPECT_EQ(s.unfinished(), (std::vector<std::string>{"defend", "kill"}));
  const auto out = lines(s, h->store());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], "Levels completed: 1 (defend); left unfinished: defend, kill");
  EXPECT_EQ(out[2], "Stored: level = 2; absent: Level, LevelNew, LevelNew2, policy");
}

// Menus write the store too (the slide-show menu offers its first level), but a scene without a
// player is no level. Time adds up over runs, in minutes from one minute on.
TEST(PlaySummary, MenusAreNoLevelsAndTimeAddsUpOverRuns) {
  PlaySummary s = summary();
  for (int run = 0; run < 2; ++run) {
    auto h = Harness::fromGame("games/demo/game.json", "SlideMenu");
    frames(*h, s, 60 * 40);
    s.runEnded(h->world(), h->store());
    if (run == 1) {
      EXPECT_EQ(lines(s, h->store()),
                (std::vector<std::string>{"Played 2 runs: 1 min 20 s (game time 1 min 20 s)", "Levels completed: 0",
                                          "Stored: level = 1; absent: Level, LevelNew, LevelNew2, policy"}));
    }
  }
  EXPECT_TRUE(s.completed().empty());
  EXPECT_TRUE(s.unfinished().empty());
}

// The keys listed are those the game's own level data uses: a game that never asks for consent
// lists no "policy"; a key-naming field gives the key its component holds. The keys are the same
// read from the scenes as checking built them and, once a world has taken them, from scenes built again.
TEST(PlaySummary, TheKeysListedAreTheGamesOwn) {
  struct Case {
    const char* name;
    const char* objects;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"NoStoringClass", R"([{"id": "a", "components": [{"type": "Text"}]}])", {}},
      {"DeclaredAndNested", R"([{"id": "a", "children": [{"id": "b", "components": [{"type": "ButtonSettings"}]}]}])", {"Level"}},
      {"NamedByAField",
       R"([{"id": "a", "components": [{"type": "PolicyMenu"}, {"type": "LevelEndNextMM1"}]}])",
       {"LevelNew", "policy"}},
  };
  for (const Case& c : cases) {
    const auto game = gameFromScene(nlohmann::json::parse(std::string(R"({"name": "keys", "objects": )") + c.objects + "}"));
    EXPECT_EQ(storedKeysOf(*game), c.keys) << c.name;
    game->built.clear();
    EXPECT_EQ(storedKeysOf(*game), c.keys) << c.name << ", built again";
  }
  const auto demo = loadGame(std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json");
  const std::vector<std::string> demoKeys = {"Level", "level", "policy"};
  EXPECT_EQ(storedKeysOf(*demo), demoKeys);
  demo->built.clear();
  EXPECT_EQ(storedKeysOf(*demo), demoKeys) << "built again";
}

}  // namespace
}  // namespace mk
