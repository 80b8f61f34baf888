// The command line's exit codes: 0 when every expectation holds, 1 when one does not, 2 for bad input.
#include "tests/support/scratch.h"
#include "tests/support/shell.h"

#include "host/io/sqlite_store.h"
#include "platform/field_codec.h"
#include "tests/support/store_files.h"

#include "tests/support/param_names.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using mk::test::Result;

// `as` comes before the program: a command that runs it as another user.
Result run(const std::string& args, const std::string& as = "") {
  const std::string cmd = std::string("cd ") + MK_SOURCE_DIR + " && " + as + MK_MISSIONKIT + " " + args + " 2>&1";
  return mk::test::capture(cmd);
}

TEST(Cli, ExitCodes) {
  EXPECT_EQ(run("run scenarios/demo.json").code, 0);

  const Result failed = run("run tests/fixtures/false_expectation.json");
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.output.find("frame 30"), std::string::npos) << failed.output;
  EXPECT_NE(failed.output.find("expected \"Not the title\", found \"Demo\""), std::string::npos) << failed.output;

  const Result bad = run("run tests/fixtures/bad_step.json");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.output.find("bad_step.json at /steps/0/to"), std::string::npos) << bad.output;

  // Bad input of every kind names the file and the place.
  for (auto [args, where] :
       {std::pair{"run tests/fixtures/bad_log_expectation.json", "bad_log_expectation.json at /steps/0/expect/log"},
        std::pair{"run tests/fixtures/bad_gizmos.json", "bad_gizmos.json at /steps/0/expect/gizmos/0/color"},
        std::pair{"check tests/fixtures/bad_scene_name.json", "bad_scene_name.json at /name"},
        std::pair{"check tests/fixtures/script_address_game/game.json", "game.json at /settings/privacyPolicyAddress"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.output.find(where), std::string::npos) << r.output;
  }
  EXPECT_EQ(run("run no/such/file.json").code, 2);
  EXPECT_EQ(run("run scenarios/demo.json --frames 0").code, 2);
  EXPECT_EQ(run("run").code, 2);
  const Result loop = run("run tests/fixtures/includes_itself.json");
  EXPECT_EQ(loop.code, 2);
  EXPECT_NE(loop.output.find("includes_itself.json at /runs/0/scenario"), std::string::npos) << loop.output;
  EXPECT_EQ(run("check games/demo/game.json").code, 0);
  EXPECT_EQ(run("check games/demo/scenes/story_catalogue.json").code, 0);
  EXPECT_EQ(run("check scenarios/campaign.json").output,
            "scenarios/campaign.json: scenario with 3 runs of game 'Demo' is valid\n");

  const Result door = run("classes DoorScript");
  EXPECT_EQ(door.code, 0);
  EXPECT_NE(door.output.find("doorOpenAngle  number, degrees  = 90.0"), std::string::npos) << door.output;
  EXPECT_EQ(run("classes NoSuchType").code, 2);
}

// check: the warnings on standard error, then the verdict on standard output, last; a scenario is
// checked with its game.
TEST(Cli, CheckPrintsTheWarningsThenTheVerdict) {
  const std::string file = "tests/fixtures/empty_reference/unknown_object.json";
  const std::string both = run("check " + file).output;
  const auto verdict = both.find(file + ": scenario with 1 run of game 'Empty references' is valid, with 4 warnings\n");
  ASSERT_NE(verdict, std::string::npos) << both;
  EXPECT_EQ(verdict + both.substr(verdict).size(), both.size()) << both;  // the last line
  EXPECT_NE(both.find("warning: scene 'skips', object 'gaet': the step \"activate\""), std::string::npos) << both;
  const Result out =
      mk::test::capture(std::string("cd ") + MK_SOURCE_DIR + " && " + MK_MISSIONKIT + " check " + file + " 2>/dev/null");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.output, both.substr(verdict));
}

TEST(Cli, AStoreFileThatIsNotOursIsRefusedAndLeftAsItWas) {
  const std::string path = ::testing::TempDir() + "mk_cli_foreign.db";
  // A SQLite database begins with the fifteen characters "SQLite format 3" and then a zero byte.
  // Here the sixteenth byte is a question mark, so a check that compares the readable part alone
  // would take these notes for a database.
  const std::string content = "SQLite format 3? no: somebody's notes\n";
  { std::ofstream(path, std::ios::binary) << content; }
  // The stream that wrote the file was a temporary and ended with its own statement, so the
  // content is flushed and the file closed before the program opens it.
  const Result r = run("run scenarios/demo.json --store " + path);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find(path), std::string::npos) << r.output;
  std::ifstream in(path, std::ios::binary);
  // The file is read back in binary mode and compared as a whole, so a header or page added by
  // opening it as a database would show.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
  std::remove(path.c_str());
}

TEST(Cli, AStoreThatCannotServeTheRunIsRefusedBeforeItStartsAndLeftAsItWas) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "mk_cli_store";
  const fs::path store = dir / "store.db";
  // File permissions do not bind root: the unwritable store is tried as nobody then.
  const std::string unprivileged = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string as;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a store of ours with another database's journal beside it",
       [&] {
         { mk::SqliteStore(store).setInt("Level", 4); }
         mk::testing::rawSql(dir / "notes.db", "CREATE TABLE notes (body TEXT);");
         const auto torn = mk::testing::tornBy(dir / "notes.db",
                                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                               "INSERT INTO notes SELECT printf('%060d', i) FROM n;");
         mk::testing::writeAll(store.string() + "-journal", torn.journal);
         fs::remove(dir / "notes.db");
       },
       "", "journal beside it"},
      {"a read-only store",
       [&] {
         { mk::SqliteStore(store).setInt("Level", 4); }
         fs::permissions(store, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       unprivileged, "cannot be written"},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.as.empty() && run("classes DoorScript", c.as).code != 0) {
      skipped += std::string(c.name) + " ";
      continue;
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    c.make();
    const auto before = mk::testing::snapshot(dir);
    const Result r = run("run tests/fixtures/store_runs.json --store " + store.string(), c.as);
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find(store.string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("run 1 ("), std::string::npos) << "the run started: " << r.output;
    EXPECT_EQ(mk::testing::snapshot(dir), before);
  }
  fs::remove_all(dir);
  if (!skipped.empty()) GTEST_SKIP() << "not tried, as nobody cannot run " << MK_MISSIONKIT << " here: " << skipped;
}

TEST(Cli, WhatOneRunWritesTheNextReadsOverOneStoreFile) {
  const std::string path = ::testing::TempDir() + "mk_cli_runs.db";
  // A file left by an earlier run would bring its stored values along and could hide a write that
  // never happened. The result is ignored, as the file is usually absent.
  std::remove(path.c_str());
  // Two runs in one scenario, then a new process over the same file.
  const Result first = run("run tests/fixtures/store_runs.json --store " + path);
  EXPECT_EQ(first.code, 0) << first.output;
  // This is a separate process, so whatever it finds must have come through the file and not
  // through memory shared by the runs of one scenario.
  const Result again = run("run tests/fixtures/store_reread.json --store " + path);
  EXPECT_EQ(again.code, 0) << again.output;
  // A run's own store settings come first: null makes the key absent again.
  EXPECT_EQ(run("run tests/fixtures/store_runs.json --store " + path).code, 0);
  // Without the file the value is gone: the in-memory store starts from the scenario.
  EXPECT_EQ(run("run tests/fixtures/store_reread.json").code, 1);
  std::remove(path.c_str());
}

// `run` ends with the session as a player sees it, after the totals.
TEST(Cli, RunEndsWithWhatThePlayerDidAndWhatIsStored) {
  const Result r = run("run scenarios/menus_failure.json");
  EXPECT_EQ(r.code, 0);
  const std::string tail =
      "Played 1 run: 15.0 s (game time 13.5 s)\n"
      "Levels completed: 0; left unfinished: defend, defend\n"
      "Stored: nothing; absent: Level, level, policy\n";  // the demo game's own keys
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
}

// Standard output and standard error apart.
struct Split {
  int code;
  std::string out, err;
};
Split runSplit(const std::string& args) {
  const std::string base =
      std::filesystem::path(::testing::TempDir()) /
      // the process too: two checkouts' suites may run at once on one machine
      (std::string("mk_cli_") + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  const std::string cmd =
      std::string("cd ") + MK_SOURCE_DIR + " && " + MK_MISSIONKIT + " " + args + " > " + base + ".out 2> " + base + ".err";
  const int status = std::system(cmd.c_str());
  Split r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, mk::testing::readAll(base + ".out"), mk::testing::readAll(base + ".err")};
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return r;
}

// The results are standard output, so that `run x.json | tee log` keeps them; what components
// logged as warnings and errors is summed up on standard error after the run.
TEST(Cli, ResultsGoToStandardOutputAndLoggedLinesAreSummedUpAfterTheRun) {
  const Split failed = runSplit("run tests/fixtures/false_expectation.json");
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.out.find("FAIL frame 30"), std::string::npos) << failed.out;
  EXPECT_NE(failed.out.find("1 expectations, 1 failed"), std::string::npos) << failed.out;
  EXPECT_EQ(failed.err, "");

  const Split logged = runSplit("run tests/fixtures/hostile/hook_calls_itself.json");
  EXPECT_EQ(logged.code, 0);
  EXPECT_EQ(logged.err,
            "1 warning and error line logged during the run (0 warnings, 1 error):\n"
            "  frame 6, scene hookLoop: error: Event hook onDie_1 of 'pickup' cut: hooks called each other more than 32 deep\n");
  const Split quiet = runSplit("run tests/fixtures/hostile/hook_calls_itself.json -q");
  EXPECT_EQ(quiet.out, "tests/fixtures/hostile/hook_calls_itself.json: 1 expectations, 0 failed, 13 frames\n");
  EXPECT_EQ(quiet.err, "1 warning and error line logged during the run (0 warnings, 1 error)\n");

  // With the trace on standard output, the results make way for it.
  const Split traced = runSplit("run tests/fixtures/false_expectation.json --trace -");
  EXPECT_EQ(traced.out.find("FAIL"), std::string::npos);
  EXPECT_NE(traced.err.find("FAIL frame 30"), std::string::npos) << traced.err;

  const Split bad = runSplit("run tests/fixtures/bad_step.json");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("bad_step.json at /steps/0/to"), std::string::npos) << bad.err;
}

// The number after `key="` in the first place it stands.
int attribute(const std::string& xml, const std::string& key) {
  // The 2 steps over the equals sign and the opening quote, and stoi stops at the closing one. For
  // tests="3" at position 0 the number starts at 0 + 5 + 2 = 7 and gives 3. A missing key gives
  // -1, which no count can equal; a value that does not start with a number makes stoi throw.
  const auto at = xml.find(key + "=\"");
  return at == std::string::npos ? -1 : std::stoi(xml.substr(at + key.size() + 2));
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search moves on by one character, so overlapping matches count too: "aa" is found twice in
  // "aaa". The tags counted in these tests cannot overlap.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// xmllint exits with 0 when the file parses as well-formed XML; no schema is checked. A machine
// without xmllint also gives false, so the tests that use this need it installed.
bool validXml(const std::string& file) { return std::system(("xmllint --noout " + file).c_str()) == 0; }

TEST(Cli, TestPlaysEveryScenarioSideBySideAndWritesAJunitReportThatAgreesWithTheSummary) {
  const std::string junit =
      std::filesystem::path(::testing::TempDir()) / ("mk_cli_scenarios_junit_" + std::to_string(getpid()) + ".xml");
  const Split r = runSplit("test scenarios/ -j 4 --junit " + junit);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string xml = mk::testing::readAll(junit);
  EXPECT_TRUE(validXml(junit)) << xml;
  const int files = static_cast<int>(std::distance(std::filesystem::directory_iterator(std::string(MK_SOURCE_DIR) + "/scenarios"),
                                                   std::filesystem::directory_iterator()));
  const int runs = attribute(xml, "tests");
  EXPECT_NE(r.out.find(fmt::format("{} files, {} runs in", files, runs)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(fmt::format(", 4 at once: {} passed, 0 failed, 0 errors", runs)), std::string::npos) << r.out;
  EXPECT_EQ(count(xml, "<testcase "), runs);
  EXPECT_EQ(count(xml, "<testsuite "), files);
  EXPECT_EQ(attribute(xml, "failures"), 0);
  EXPECT_EQ(attribute(xml, "errors"), 0);
  EXPECT_NE(r.out.find("slowest: "), std::string::npos);
  std::remove(junit.c_str());
}

// `missionkit place` over copies of the placement fixture in a folder of their own.
class Place : public ::testing::Test {
 protected:
  // The fixture's text with each replacement made once, as a file of the folder.
  std::filesystem::path scene(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    std::string text = mk::testing::readAll(std::filesystem::path(MK_SOURCE_DIR) / "tests/story/fixtures/placement.json");
    // The edits are made in order on the same text, so a later one searches what the earlier ones
    // left. Each changes the first match and no other.
    for (auto& [from, to] : edits) {
      const auto at = text.find(from);
      // An EXPECT and a guard, because ASSERT cannot be used in a function that returns a value. A
      // fixture that no longer holds the text fails the test by name, where replace at npos would
      // throw.
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    mk::testing::writeAll(dir / name, text);
    return dir / name;
  }

  // Must stay above dir: members are initialised in the order they are declared, and dir refers to
  // the path held by this one.
  const mk::test::ScratchDir scratch{"mk_cli_place"};
  const std::filesystem::path& dir = scratch.path();
};

// Gives a copy of the first component of the object with this id, looking at the top level and at
// direct children but no deeper. The object found must have at least one component.
nlohmann::json boxOn(const nlohmann::json& scene, const std::string& id) {
  for (auto& o : scene["objects"]) {
    if (o["id"] == id) return o["components"][0];
    // The scene is const, and operator[] on a const JSON object must not be given a missing key,
    // so the optional "children" is asked for first.
    if (o.contains("children"))
      for (auto& c : o["children"])
        if (c["id"] == id) return c["components"][0];
  }
  // An unknown id gives JSON null. Looking up a member of that result yields null again, so a
  // comparison with a position fails instead of crashing.
  return nullptr;
}

TEST_F(Place, WritesAnUnplacedCopyOneUnitAheadAndKeepsEverythingElse) {
  const auto file = scene("placement.json");
  const Result r = run("place " + file.string());
  ASSERT_EQ(r.code, 0) << r.output;
  const auto placed = nlohmann::json::parse(mk::testing::readAll(file));
  // Positions the program works out are compared within 1e-5, to allow for rounding. The one
  // already in the fixture is compared exactly further down, as it must not be touched.
  EXPECT_TRUE(mk::fieldMatches(nlohmann::json{2, 0, 4}, boxOn(placed, "unplaced")["spawnPosition"], 1e-5)) << placed.dump();
  EXPECT_TRUE(mk::fieldMatches(nlohmann::json{2, 0, 11}, boxOn(placed, "nested")["spawnPosition"], 1e-5)) << placed.dump();
  EXPECT_EQ(boxOn(placed, "placed")["spawnPosition"], (nlohmann::json{7, 1, 7}));
  EXPECT_FALSE(boxOn(placed, "noTemplate").contains("spawnPosition"));
  EXPECT_EQ(boxOn(placed, "unplaced")["triggerboxColor"], (nlohmann::json{0, 1, 0, 1}));
  EXPECT_EQ(placed.dump().find("onetime"), std::string::npos) << "a private field was written";

  // Placed once, the scene has nothing left to place.
  const std::string once = mk::testing::readAll(file);
  // Placing twice must equal placing once: the positions just written count as given, and
  // rewriting the file must not alter its layout by a byte.
  EXPECT_EQ(run("place " + file.string()).code, 0);
  EXPECT_EQ(mk::testing::readAll(file), once);
}

TEST_F(Place, LeavesAFileWithNothingToPlaceOrThatItRefusesByteForByte) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    int code;
  };
  const std::vector<Case> cases = {
      {"every copy placed by the author",
       {{R"("spawnTemplate": "crate", "triggerboxColor")",
         R"("spawnTemplate": "crate", "spawnPosition": [1, 1, 1], "triggerboxColor")"},
        {R"("spawnTemplate": "crate" } ] } ] })", R"("spawnTemplate": "crate", "spawnPosition": [3, 3, 3] } ] } ] })"}},
       0},
      {"an unknown component type", {{R"({ "type": "TriggerBox2" })", R"({ "type": "NoSuchBox" })"}}, 2},
      {"broken JSON", {{R"("id": "crate",)", R"("id": "crate",,)"}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = scene("s.json", c.edits);
    const std::string before = mk::testing::readAll(file);
    const Result r = run("place " + file.string());
    EXPECT_EQ(r.code, c.code) << r.output;
    if (c.code == 2) {
      EXPECT_NE(r.output.find(file.string()), std::string::npos) << r.output;
    }
    EXPECT_EQ(mk::testing::readAll(file), before);
  }
}

TEST_F(Place, AGameWithARefusedSceneWritesNoneOfItsScenes) {
  scene("placement.json");  // would be placed on its own
  // The number 7 stands where a template's id belongs, and that is the fault the message must
  // point to. The scene's name is changed along with its file name.
  scene("refused.json", {{R"("name": "placement")", R"("name": "refused")"},
                         {R"("spawnTemplate": "crate", "triggerboxColor")", R"("spawnTemplate": 7, "triggerboxColor")"}});
  // The good scene is listed first on purpose: a program that wrote each scene as soon as it was
  // placed would have changed it before reaching the refused one.
  mk::testing::writeAll(dir / "game.json", R"({ "name": "g", "scenes": ["placement.json", "refused.json"] })");
  const auto before = mk::testing::snapshot(dir);
  const Result r = run("place " + (dir / "game.json").string());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("refused.json at /objects/1/components/0/spawnTemplate"), std::string::npos) << r.output;
  EXPECT_EQ(mk::testing::snapshot(dir), before);
}

TEST_F(Place, TheDemoGameHasNothingToPlace) {
  // Every demo scene opened for editing and written back: no spurious change reaches a file.
  std::filesystem::copy(std::filesystem::path(MK_SOURCE_DIR) / "games/demo", dir / "demo",
                        std::filesystem::copy_options::recursive);
  const auto before = mk::testing::snapshot(dir / "demo" / "scenes");
  const Result r = run("place " + (dir / "demo" / "game.json").string());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(mk::testing::snapshot(dir / "demo" / "scenes"), before);
}

// Hostile level data and scenarios (tests/fixtures/hostile): each is refused with its file and place,
// or played to an honest verdict, and none crashes, hangs or passes unreported.
struct HostileCase {
  const char* args;
  // The exact exit code, so a crash or a refusal where a verdict was due cannot pass as merely not
  // 0.
  int code;
  const char* says;  // in the output
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, IsRefusedWithItsPlaceOrPlayedToAVerdict) {
  const HostileCase& c = GetParam();
  const Result r = run(c.args);
  EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
  EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
}

#define H "tests/fixtures/hostile/"
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cli, Hostile, ::testing::Values(
    // Played: removals that free what an inactive parent held, a hook that calls itself, a loop of parents.
    HostileCase{"run " H "removal_reactivates.json", 0, "1 expectations, 0 failed"},
    HostileCase{"run " H "hook_calls_itself.json", 0, "1 expectations, 0 failed"},
    HostileCase{"check " H "scenes/hook_loop.json", 0,
                "at /objects/0/components/0/onDie_1: event hook 'onDie_1' can reach itself again (through SimplePickup.PickUpItem on 'pickup')"},
    HostileCase{"run " H "holder_is_an_ancestor.json", 0, "2 expectations, 0 failed"},
    // Never reached is not passed.
    HostileCase{"run " H "never_reached.json --frames 10", 1, "exists: expected to be looked at 1.000 s in (/steps/0), found the run ended first"},
    HostileCase{"run " H "removal_reactivates.json --trace /dev/full", 2, "/dev/full: the trace cannot be written here: it is a device"},
    HostileCase{"run " H "removal_reactivates.json --frames 0", 2, "not in range 1 to 1000000000"},
    // Nesting, sizes and kinds of file.
    HostileCase{"check tests/fixtures/fuzz/scene_deep_arrays.json", 2, "scene_deep_arrays.json: nests arrays and objects more than 128 deep (line 1, column 150)"},
    HostileCase{"check " H "scenes/deep_children.json", 2, "deep_children.json: nests arrays and objects more than 128 deep"},
    HostileCase{"check /dev/zero", 2, "/dev/zero: is not a regular file"},
    HostileCase{"check " H "scenes", 2, "hostile/scenes: is a folder, not a file"},
    HostileCase{"check " H "scene_is_a_folder.json", 2, "scene_is_a_folder.json at /scenes/0: the scene file"},
    HostileCase{"check " H "empty_scene_path/game.json", 2, "game.json at /scenes/0: a scene is a path string, not empty"},
    HostileCase{"run " H "game_is_a_device.json", 2, "game_is_a_device.json at /game: the game file /dev/zero is not a regular file"},
    HostileCase{"run " H "game_is_a_folder.json", 2, "game_is_a_folder.json at /game: the game file tests/fixtures/hostile/scenes is a folder"},
    // Fields: read-only, out of range, beyond a float, beyond a double; escaped places.
    HostileCase{"check " H "scenes/read_only_field.json", 2, "at /objects/0/components/0/stays (objects[gate]/components[VolumeLog]/stays): field 'stays' of VolumeLog is not configurable"},
    HostileCase{"check " H "scenes/integer_wraps.json", 2, "at /objects/0/components/0/levelNumber (objects[end]/components[EndLevel]/levelNumber): levelNumber must be an integer from -2147483648 to 2147483647, found 4294967297"},
    HostileCase{"check " H "scenes/float_overflows.json", 2, "at /objects/0/components/0/hitPoints (objects[enemy]/components[Enemy]/hitPoints): hitPoints must be a number of at most"},
    HostileCase{"check " H "scenes/huge_number.json", 2, "huge_number.json: the number 1e999 is too large (line 2, column 37)"},
    HostileCase{"check " H "scenes/long_id.json", 2, "long_id.json at /objects/0/id: an id is at most 256 bytes long, found one of 257 bytes"},
    HostileCase{"check " H "scenes/slash_key.json", 2, "at /objects/0/a~1b~0c (objects[o]/a~1b~0c): unknown object key 'a/b~c'"},
    HostileCase{"run " H "slash_in_store_key.json", 2, "at /store/a~1b: a stored value is an integer"},
    // Scenario bounds.
    HostileCase{"run " H "at_overflows.json", 2, "at_overflows.json at /steps/0/at: every step needs \"at\": real seconds, from 0 to 3600"},
    HostileCase{"run " H "until_hangs.json", 2, "until_hangs.json at /until: must be real seconds, from 0 to 3600"},
    HostileCase{"run " H "fps_hangs.json", 2, "fps_hangs.json at /fps: must be an integer from 1 to 1000"},
    HostileCase{"run " H "fps_wraps.json", 2, "fps_wraps.json at /fps: must be an integer from 1 to 1000"},
    HostileCase{"run " H "gui_passes_hang.json", 2, "gui_passes_hang.json at /guiPassesPerFrame: must be an integer from 1 to 16"},
    HostileCase{"run " H "stored_value_wraps.json", 2, "stored_value_wraps.json at /store/level: a stored value is an integer from -2147483648 to 2147483647"},
    HostileCase{"run " H "euler_overflows.json", 2, "euler_overflows.json at /steps/0/expect/euler/other: must be an array of 3 numbers"}),
    [](const auto& info) {
      std::string args = info.param.args;
      for (const char* noise : {H, "tests/fixtures/", ".json"})
        for (auto at = args.find(noise); at != std::string::npos; at = args.find(noise)) args.erase(at, std::string(noise).size());
      return mk::testing::wordsOf(args);
    });
// clang-format on
#undef H

// A folder of its own per test, as `place` has.
class Suite : public Place {};

// Whether the unprivileged user `as` names cannot run the program here (its build folder closed to them).
bool nobodyCannotRun(const std::string& as) { return run("--version", as).code != 0; }

// A folder with a passing scenario, a failing one, one refused and a scene file that is no scenario.
TEST_F(Suite, CountsPassesFailuresAndErrorsAndFilters) {
  const std::string game = std::string(MK_SOURCE_DIR) + "/tests/fixtures/store_game/game.json";
  auto scenario = [&](const std::string& name, const std::string& expect) {
    mk::testing::writeAll(dir / name, R"({"game": ")" + game + R"(", "steps": [{"at": 0.1, "expect": )" + expect + "}]}");
  };
  scenario("pass.json", R"({"scene": "select"})");
  scenario("fail.json", R"({"scene": "elsewhere", "store": {"Level": 4}})");
  // A run with a name of its own, in a file that is played passing and then failing.
  const auto named = [&](const std::string& scene) {
    mk::testing::writeAll(dir / "named.json", R"({"game": ")" + game +
                                                  R"(", "name": "the select screen", "steps": [{"at": 0.1, "expect": {"scene": ")" +
                                                  scene + R"("}}]})");
  };
  scenario("refused.json", R"({"scene": 5})");
  std::filesystem::create_directories(dir / "scenes");
  mk::testing::writeAll(dir / "scenes" / "level.json", R"({"name": "level", "objects": []})");
  const std::string junit = (dir / "junit.xml").string();

  const Split all = runSplit("test " + dir.string() + " --junit " + junit);
  EXPECT_EQ(all.code, 2) << all.out;
  EXPECT_NE(all.out.find("3 files, 3 runs in"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("1 passed, 1 failed, 1 error\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("run 1 frame 6 (t=0.100 s): scene: expected \"elsewhere\", found \"select\""), std::string::npos)
      << all.out;
  EXPECT_NE(all.out.find("refused.json at /steps/0/expect/scene"), std::string::npos) << all.out;
  const std::string xml = mk::testing::readAll(junit);
  EXPECT_TRUE(validXml(junit)) << xml;
  EXPECT_EQ(attribute(xml, "tests"), 3);
  EXPECT_EQ(attribute(xml, "failures"), 1);
  EXPECT_EQ(attribute(xml, "errors"), 1);
  EXPECT_EQ(count(xml, "<failure "), 1);
  EXPECT_EQ(count(xml, "<error "), 1);
  // Test cases are named after the run (its file and place), never after where it ended.
  EXPECT_NE(xml.find("name=\"pass.json run 1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("name=\"fail.json run 1\""), std::string::npos) << xml;
  for (const char* scene : {"select", "elsewhere"}) {
    named(scene);
    const Split one = runSplit("test " + (dir / "named.json").string() + " -j 8 --junit " + junit);
    EXPECT_NE(one.out.find("1 file, 1 run in"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find(", 1 at once: "), std::string::npos) << one.out;
    EXPECT_NE(mk::testing::readAll(junit).find("name=\"the select screen\""), std::string::npos) << scene;
  }
  std::filesystem::remove(dir / "named.json");

  EXPECT_EQ(runSplit("test " + dir.string() + " --filter 'pass*'").code, 0);
  const Split failing = runSplit("test " + (dir / "fail.json").string() + " " + (dir / "pass.json").string() + " -q");
  EXPECT_EQ(failing.code, 1);
  EXPECT_EQ(failing.out.find("PASS"), std::string::npos) << failing.out;
  EXPECT_EQ(runSplit("test " + dir.string() + " --filter 'nothing*'").code, 2);
}

// The runs' output lies in a folder no other user can have made first: folders planted under the
// names the next process ids would give, each with a run's output linked to a file of ours, are
// never entered; the suite's own folder is gone at the end.
TEST_F(Suite, KeepsTheRunsOutputWhereNoOtherUserCanPlantAFolder) {
  namespace fs = std::filesystem;
  const std::string game = std::string(MK_SOURCE_DIR) + "/tests/fixtures/store_game/game.json";
  mk::testing::writeAll(dir / "pass.json", R"({"game": ")" + game + R"(", "steps": [{"at": 0.1, "expect": {"scene": "select"}}]})");
  const fs::path tmp = dir / "tmp", victim = dir / "victim.txt";
  fs::create_directories(tmp);
  mk::testing::writeAll(victim, "somebody's file\n");
  const long last = std::stol(mk::testing::readAll("/proc/sys/kernel/ns_last_pid"));
  for (long pid = last + 1; pid <= last + 300; ++pid) {
    const fs::path planted = tmp / fmt::format("missionkit-test-{}", pid);
    fs::create_directories(planted);
    for (const char* name : {"0.out", "0.json"}) fs::create_symlink(victim, planted / name);
  }
  auto entries = [&] {
    std::set<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(tmp))
      out.insert(fs::relative(e.path(), tmp).string() + (e.is_symlink() ? " -> " + fs::read_symlink(e.path()).string() : ""));
    return out;
  };
  const auto before = entries();
  const std::string cmd = "TMPDIR=" + tmp.string() + " " + MK_MISSIONKIT + " test " + (dir / "pass.json").string() + " 2>&1";
  const Result run = mk::test::capture(cmd);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(mk::testing::readAll(victim), "somebody's file\n");
  EXPECT_EQ(entries(), before) << "the suite left something behind or went into a planted folder";

  // A temporary folder that is no folder is named as the place that could not be used.
  const Result file =
      mk::test::capture("TMPDIR=" + victim.string() + " " + MK_MISSIONKIT + " test " + (dir / "pass.json").string() + " 2>&1");
  EXPECT_EQ(file.code, 2) << file.output;
  EXPECT_NE(file.output.find("TMPDIR=" + victim.string() +
                             ": no folder of the program's own can be made in the temporary folder (Not a directory)"),
            std::string::npos)
      << file.output;
}

// Cancelled, as a CI job is (SIGTERM to the suite) or at the terminal (SIGINT to its group): every
// run playing is stopped and waited for, none is started after, the folder is gone, and the suite
// says what was cancelled and ends by that signal.
TEST_F(Suite, ACancelledSuiteStopsItsRunsAndLeavesNothingBehind) {
  namespace fs = std::filesystem;
  const std::string game = std::string(MK_SOURCE_DIR) + "/tests/fixtures/store_game/game.json";
  // Long runs: ten minutes of game time each.
  for (int i = 0; i < 6; ++i)
    mk::testing::writeAll(dir / fmt::format("long{}.json", i),
                          R"({"game": ")" + game + R"(", "steps": [{"at": 600, "expect": {"scene": "select"}}]})");
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  struct Case {
    int sig;
    bool group;
  };
  for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, true}}) {
    SCOPED_TRACE(strsignal(c.sig));
    const fs::path out = dir / "out.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setpgid(0, 0);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      setenv("TMPDIR", tmp.c_str(), 1);
      execl(MK_MISSIONKIT, MK_MISSIONKIT, "test", dir.c_str(), "-j", "2", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Both runs playing: each has written its output folder's files.
    auto playing = [&] {
      int runs = 0;
      std::error_code ec;
      for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string cmd;
        try {  // a process may end while it is looked at
          std::ifstream in(it->path() / "cmdline");
          cmd.assign(std::istreambuf_iterator<char>(in), {});
        } catch (const std::exception&) {
        }
        runs += cmd.find(dir.string() + "/long") != std::string::npos && cmd.find("--report") != std::string::npos;
      }
      return runs;
    };
    for (int i = 0; i < 200 && playing() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(playing(), 2);
    ASSERT_EQ(c.group ? ::kill(-pid, c.sig) : ::kill(pid, c.sig), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string said = mk::testing::readAll(out);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << said;
    EXPECT_EQ(playing(), 0) << "a run was left playing";
    EXPECT_TRUE(fs::is_empty(tmp)) << "the suite's folder was left behind";
    EXPECT_NE(said.find(fmt::format("cancelled by SIG{}: 2 files stopped while playing, 4 not started", sigabbrev_np(c.sig))),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("CANCELLED " + (dir / "long0.json").string()), std::string::npos) << said;
    EXPECT_NE(said.find("0 passed, 0 failed, 0 errors, 6 cancelled"), std::string::npos) << said;
  }
}

// No green where something was not looked at: a folder under the paths that cannot be read is an
// error (tried as nobody, whom file permissions bind); a file is taken as a scenario by its keys at
// the top, read as far as they settle it.
TEST_F(Suite, WhatCannotBeLookedAtIsAnErrorAndOnlyTopLevelKeysMakeAScenario) {
  namespace fs = std::filesystem;
  const std::string game = std::string(MK_SOURCE_DIR) + "/tests/fixtures/store_game/game.json";
  const std::string run = R"("game": ")" + game + R"(", "steps": [{"at": 0.1, "expect": {"scene": "select"}}])";
  mk::testing::writeAll(dir / "pass.json", "{" + run + "}");
  mk::testing::writeAll(dir / "late_key.json", R"({"store": {"game": 1}, "scene": "select", )" + run + "}");
  mk::testing::writeAll(dir / "nested.json", R"({"name": "n", "objects": [], "x": {"game": "g", "runs": []}})");
  mk::testing::writeAll(dir / "list.json", R"([{"game": "g"}])");
  const Split found = runSplit("test " + dir.string() + " -q");
  EXPECT_EQ(found.code, 0) << found.out << found.err;
  EXPECT_NE(found.out.find("2 files, 2 runs"), std::string::npos) << found.out;

  fs::create_directories(dir / "locked");
  mk::testing::writeAll(dir / "locked" / "hidden.json", "{" + run + "}");
  fs::permissions(dir / "locked", fs::perms::none);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  const std::string nobody = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (!nobody.empty() && nobodyCannotRun(nobody)) GTEST_SKIP() << "nobody cannot run " << MK_MISSIONKIT << " here";
  const Result r = mk::test::capture("cd / && " + nobody + MK_MISSIONKIT + " test " + dir.string() + " 2>&1");
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("ERROR " + (dir / "locked").string()), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("this folder cannot be read (Permission denied)"), std::string::npos) << r.output;
}

// The JUnit report is never one of the files the runs read: their scenarios, games or scenes.
TEST_F(Suite, TheJunitReportIsNeverAFileTheRunsRead) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(MK_SOURCE_DIR) / "tests/fixtures/store_game", dir / "store_game", fs::copy_options::recursive);
  mk::testing::writeAll(dir / "pass.json",
                        R"({"game": "store_game/game.json", "steps": [{"at": 0.1, "expect": {"scene": "select"}}]})");
  mk::testing::writeAll(dir / "outer.json", R"({"runs": [{"scenario": "pass.json"}]})");
  const auto before = mk::testing::snapshot(dir / "store_game" / "scenes");
  for (const std::string target : {"store_game/scenes/select.json", "store_game/game.json", "pass.json"}) {
    SCOPED_TRACE(target);
    const Result r =
        mk::test::capture("cd " + dir.string() + " && " + MK_MISSIONKIT + " test outer.json --junit " + target + " 2>&1");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("the JUnit report would overwrite"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("PASS"), std::string::npos) << "a run started: " << r.output;
  }
  EXPECT_EQ(mk::testing::snapshot(dir / "store_game" / "scenes"), before);
}

}  // namespace
