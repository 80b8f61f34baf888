// Reading a scenario: the games its runs name.
#include "host/level/loader.h"
#include "host/scenarios/runner.h"
#include "host/scenarios/scenario_rows.h"
#include "host/level/scene.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace mk {
namespace {

// Runs that name one game, in one file or through included files, play one reading of it: the
// game's scenes are read and checked once for the whole scenario.
TEST(ScenarioReading, RunsOfOneGameShareOneReadingOfIt) {
  const Scenario s = loadScenario(std::filesystem::path(MK_SOURCE_DIR) / "scenarios/demo.json");
  ASSERT_GT(s.runs.size(), 2u);
  for (const mk::Run& r : s.runs) EXPECT_EQ(r.game.get(), s.runs.front().game.get()) << r.source;
}

// The objects a scenario's steps name, with the component types each carries: read from the scenes
// as loading the game built them, and from the level data once a world has taken them, the same.
TEST(ScenarioReading, TheObjectsStepsNameReadTheSameFromBuiltScenesAndFromLevelData) {
  const auto game = loadGame(std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json");
  std::set<std::string> ids = {"no such object"};
  for (const auto& b : game->built) forEachInTrees(b->roots(), [&](SceneObject& o) { ids.insert(o.id()); });
  using Carried = std::optional<std::set<std::string, std::less<>>>;
  auto carried = [](ObjectsById& objects, const std::string& id) {
    const auto* c = objects.named(id);
    return c ? Carried(*c) : std::nullopt;
  };
  ObjectsById fromBuilt(*game);
  std::map<std::string, Carried> built;
  for (const std::string& id : ids) built[id] = carried(fromBuilt, id);
  game->built.clear();
  ObjectsById fromText(*game);
  int withComponents = 0;
  for (const std::string& id : ids) {
    EXPECT_EQ(carried(fromText, id), built[id]) << id;
    withComponents += built[id] && !built[id]->empty();
  }
  EXPECT_FALSE(built["no such object"]);
  EXPECT_GT(withComponents, 50);
}

// Files that include one another many times over, or a long chain of them, are refused at a bound
// on the files read (each include counted as often as it is read), and read without recursion.
TEST(ScenarioReading, IncludesAreBoundedInTheFilesTheyPullIn) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "mk_scenario_includes";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
  const std::string run = R"({ "game": ")" + (fs::path(MK_SOURCE_DIR) / "tests/fixtures/store_game/game.json").string() + R"(" })";
  // Eight levels of sixteen includes each: 16^8 reads unbounded.
  write("fan0.json", run);
  for (int level = 1; level <= 8; ++level) {
    std::string runs;
    for (int i = 0; i < 16; ++i) runs += fmt::format("{}{{ \"scenario\": \"fan{}.json\" }}", i ? ", " : "", level - 1);
    write(fmt::format("fan{}.json", level), "{ \"runs\": [" + runs + "] }");
  }
  // A chain far deeper than the bound.
  constexpr int kChain = 5000;
  write(fmt::format("chain{}.json", kChain), run);
  for (int i = 0; i < kChain; ++i)
    write(fmt::format("chain{}.json", i), fmt::format("{{ \"runs\": [ {{ \"scenario\": \"chain{}.json\" }} ] }}", i + 1));
  for (const char* top : {"fan8.json", "chain0.json"}) {
    SCOPED_TRACE(top);
    try {
      loadScenario(dir / top);
      ADD_FAILURE() << "read";
    } catch (const InputError& e) {
      EXPECT_NE(e.reason.find("more than 256"), std::string::npos) << e.what();
      EXPECT_EQ(e.pointer.rfind("/runs/", 0), 0u) << e.what();
    }
  }
  // Within the bounds a scenario reads as before: 15 files, 16 runs.
  write("few.json", R"({ "runs": [ { "scenario": "fan1.json" } ] })");
  EXPECT_EQ(loadScenario(dir / "few.json").runs.size(), 16u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mk

namespace mk {
namespace {

// A misspelt step action, expectation or scenario key is refused with the name it most likely meant.
TEST(ScenarioReading, AMisspeltNameIsRefusedWithTheOneMeant) {
  const test::ScratchDir dir("mk_scenario_names");
  const std::string game = (std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json").string();
  struct Case {
    const char* scenario;  // after the game
    const char* pointer;
    const char* reason;
  };
  for (const Case& c : {
           Case{R"("steps": [{"at": 1, "pres": "Use"}])", "/steps/0/pres", "'pres' is not a step action (did you mean 'press'?)"},
           Case{R"("steps": [{"at": 1, "expect": {"actve": {"player": true}}}])", "/steps/0/expect/actve",
                "unknown expectation 'actve' (did you mean 'active'?)"},
           Case{R"("unitl": 3)", "/unitl", "unknown scenario key 'unitl' (did you mean 'until'?)"},
       }) {
    std::ofstream(dir / "s.json", std::ios::trunc) << R"({"game": ")" << game << R"(", )" << c.scenario << "}";
    try {
      loadScenario(dir / "s.json");
      ADD_FAILURE() << c.scenario << " was read";
    } catch (const InputError& e) {
      EXPECT_EQ(e.pointer, c.pointer) << e.what();
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace mk
