// The machine player: the fixture levels won or named with what stops them, the demo's levels won
// with the plays scenarios/playtest_demo.json holds, goals given by name, the ground's narrow gaps,
// and the command line's exit codes, report and map.
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "host/io/input_error.h"
#include "host/io/memory_store.h"
#include "host/level/game.h"
#include "host/playtest/ground.h"
#include "host/playtest/playtest.h"
#include "host/playtest/written_play.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "tests/support/param_names.h"
#include "tests/support/scratch.h"
#include "tests/support/shell.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

std::shared_ptr<const mk::Game> fixtures() {
  mk::registerAllClasses();
  static const auto game = mk::loadGame(std::string(MK_SOURCE_DIR) + "/tests/fixtures/playtest/game.json");
  return game;
}

mk::LevelOutcome playtest(const std::shared_ptr<const mk::Game>& game, const std::string& scene, const std::string& goal = {}) {
  mk::PlaytestOptions o;
  o.goal = goal;
  return mk::playtestLevel(game, scene, o);
}

struct Case {
  const char* scene;
  bool won;
  bool proven;                       // not won: the ground proves it
  std::vector<const char*> phrases;  // not won: what the words name
};

class Fixture : public ::testing::TestWithParam<Case> {};

// Six levels that can be won, and nine that cannot, each for one reason.
TEST_P(Fixture, WonOrNamedWithItsBlocker) {
  const Case& c = GetParam();
  const mk::LevelOutcome o = playtest(fixtures(), c.scene);
  ASSERT_EQ(o.result.won, c.won) << o.blocker.words();
  if (c.won) {
    EXPECT_FALSE(o.run.empty());
    return;
  }
  EXPECT_EQ(o.blocker.proven, c.proven) << o.blocker.words();
  EXPECT_EQ(o.blocker.words().rfind(c.proven ? "cannot be won" : "not found within the budget", 0), 0u) << o.blocker.words();
  for (const char* p : c.phrases) EXPECT_NE(o.blocker.words().find(p), std::string::npos) << p << "\nin: " << o.blocker.words();
}

INSTANTIATE_TEST_SUITE_P(
    Playtest, Fixture,
    ::testing::Values(
        Case{"key_before_door", true, false, {}}, Case{"collect_all", true, false, {}}, Case{"in_time", true, false, {}},
        Case{"hold_zone", true, false, {}}, Case{"break_wall", true, false, {}}, Case{"shoot_the_guard", true, false, {}},
        Case{"key_behind_door", false, false, {"the door 'vault' is opened by the key 'vaultKey', which lies behind it"}},
        Case{"walled_exit",
             false,
             true,
             {"'exit' lies where the player cannot get from the start", "'roomSouth'", "nothing in the level opens a way"}},
        Case{"too_slow", false, false, {"the quickest way found wins the level 12.7 s in", "the time limit 'limit'", "8 s"}},
        Case{"short_count", false, true, {"the counter 'counter' (AmmoMission) needs 4", "the level holds 3", "'crate'"}},
        Case{"narrow_gap", false, true, {"between 'wallLeft' and 'wallRight'", "0.60 units apart", "0.80 wide"}},
        Case{"high_trigger", false, true, {"'switch' (NewTrigger)", "spans the heights 5.0 to 7.0"}},
        Case{"key_of_another_name", false, true, {"locked until the player carries a key named 'vault'", "no such key"}},
        Case{"no_weapon", false, true, {"fire 'zombie'", "the level holds no Weapon"}},
        Case{"hidden_exit", false, true, {"'exit' starts hidden and nothing in the level names it"}}),
    [](const auto& info) { return std::string(info.param.scene); });

std::string readAll(const std::string& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every level of the demo is won, and the plays are those the scenarios hold (which the scenario
// suite replays): the same level gives the same play.
TEST(Playtest, DemoLevelsWonAsWritten) {
  mk::registerAllClasses();
  const auto game = mk::loadGame(std::string(MK_SOURCE_DIR) + "/games/demo/game.json");
  std::vector<nlohmann::ordered_json> runs;
  for (const std::string& scene : mk::levelScenes(*game)) {
    const mk::LevelOutcome o = playtest(game, scene);
    ASSERT_TRUE(o.result.won) << scene << ": " << o.blocker.words();
    runs.push_back(o.run);
  }
  EXPECT_EQ(mk::writtenPlays(runs, "../games/demo/game.json"),
            readAll(std::string(MK_SOURCE_DIR) + "/scenarios/playtest_demo.json"))
      << "the demo's plays changed: write them again with\n  missionkit playtest games/demo/game.json --write "
         "scenarios/playtest_demo.json";
}

// A goal named instead of the level's end, and goals that name nothing the level has.
TEST(Playtest, GoalsByName) {
  mk::registerAllClasses();
  const auto game = mk::loadGame(std::string(MK_SOURCE_DIR) + "/games/demo/game.json");
  const mk::LevelOutcome removed = playtest(game, "missions", "removed:ammo2");
  EXPECT_TRUE(removed.result.won);
  ASSERT_EQ(removed.result.plan.size(), 1u);
  EXPECT_EQ(removed.result.plan[0].target, "ammo2");
  EXPECT_TRUE(playtest(game, "missions", "shown:exit").result.won);
  for (const char* bad : {"removed:nothing", "scene:nowhere", "stored:Level=x", "found:exit", "removed"})
    EXPECT_THROW(playtest(game, "missions", bad), mk::InputError) << bad;
  // A scene without a level end needs a goal.
  EXPECT_THROW(playtest(game, "missions_tally"), mk::InputError);
}

// A gap a little wider than the player is found wherever it lies on the grid; a narrower one is not.
TEST(Playtest, GroundFindsGapsJustWideEnough) {
  mk::registerAllClasses();
  for (const float offset : {0.0f, 0.03f, 0.07f, 0.111f})
    for (const auto& [gap, passes] : std::vector<std::pair<float, bool>>{{0.86f, true}, {0.78f, false}}) {
      const float half = 15;
      json scene = {
          {"name", "gap"},
          {"objects",
           {{{"id", "player"},
             {"tag", "Player"},
             {"position", {0, 1, 0}},
             {"collider", {{"capsule", {{"radius", 0.4}, {"height", 1.8}}}}},
             {"components", {{{"type", "Player"}}}}},
            {{"id", "floor"}, {"position", {0, -0.5, 0}}, {"collider", {{"box", {40, 1, 40}}}}},
            {{"id", "left"}, {"position", {offset - gap / 2 - half, 1.5, 5}}, {"collider", {{"box", {2 * half, 3, 0.4}}}}},
            {{"id", "right"}, {"position", {offset + gap / 2 + half, 1.5, 5}}, {"collider", {{"box", {2 * half, 3, 0.4}}}}}}}};
      const auto game = mk::gameFromScene(scene);
      mk::MemoryStore store;
      mk::Recorder rec;
      mk::World w(game, store, rec);
      w.start("gap");
      w.runFrame();
      const mk::SceneObject* p = w.findById("player");
      ASSERT_NE(p, nullptr);
      const mk::Ground g(w, mk::walkerOf(*p), p, {p->position(), {0, 1, 10}});
      const bool found = g.route(
                              p->position(), [&](int c) { return g.centreOf(c).z > 9; }, [](mk::Vec3) { return 0.0f; })
                             .has_value();
      EXPECT_EQ(found, passes) << "gap " << gap << " at " << offset;
    }
}

// The command line: 0 when every level is won, 1 when one is not, 2 for bad input; the JUnit
// report has a case per level, the map is a PNG, and levels side by side say what one at a time does.
TEST(Playtest, CommandLine) {
  const mk::test::ScratchDir dir("playtest_cli");
  const std::string game = "tests/fixtures/playtest/game.json";
  const auto won = mk::test::missionkit(
      fmt::format("playtest {} --scene in_time --scene hold_zone --write {}", game, (dir / "won.json").string()));
  EXPECT_EQ(won.code, 0) << won.output;
  EXPECT_NE(won.output.find("2 levels"), std::string::npos) << won.output;
  EXPECT_EQ(mk::test::missionkit(fmt::format("run {}", (dir / "won.json").string())).code, 0);

  const std::string junit = (dir / "levels.xml").string(), map = (dir / "map.png").string();
  const auto notWon = mk::test::missionkit(
      fmt::format("playtest {} --scene walled_exit --scene in_time -j 2 --junit {} --map {}", game, junit, map));
  EXPECT_EQ(notWon.code, 1) << notWon.output;
  EXPECT_LT(notWon.output.find("NOT WON  walled_exit"), notWon.output.find("WON      in_time")) << notWon.output;
  const std::string xml = readAll(junit);
  EXPECT_NE(xml.find("tests=\"2\" failures=\"1\" errors=\"0\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("type=\"cannot be won\""), std::string::npos) << xml;
  EXPECT_EQ(readAll((dir / "map-walled_exit.png").string()).substr(1, 3), "PNG");

  // The same line, but for the search's time at its end.
  const auto one = mk::test::missionkit(fmt::format("playtest {} --scene walled_exit -j 1", game));
  const std::string line = one.output.substr(0, one.output.find('\n'));
  EXPECT_NE(notWon.output.find(line.substr(0, line.rfind(" ("))), std::string::npos) << one.output;

  for (const std::string& bad :
       std::vector<std::string>{"playtest nothing.json", "playtest " + game + " --scene nowhere",
                                "playtest " + game + " --goal removed:x", "playtest " + game + " --budget 0"})
    EXPECT_EQ(mk::test::missionkit(bad).code, 2) << bad;
}

}  // namespace
