// The command line's exit codes: 0 when every expectation holds, 1 when one does not, 2 for bad input.
#include "host/sqlite_store.h"
#include "platform/field_codec.h"
#include "tests/support/store_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
  int code;
  std::string output;
};

// `as` comes before the program: a command that runs it as another user.
Result run(const std::string& args, const std::string& as = "") {
  const std::string cmd = std::string("cd ") + MK_SOURCE_DIR + " && " + as + MK_MISSIONKIT + " " + args + " 2>&1";
  Result r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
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
  for (auto [args, where] : {std::pair{"run tests/fixtures/bad_log_expectation.json", "bad_log_expectation.json at /steps/0/expect/log"},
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

  const Result door = run("classes DoorScript");
  EXPECT_EQ(door.code, 0);
  EXPECT_NE(door.output.find("doorOpenAngle            number         90.0"), std::string::npos) << door.output;
  EXPECT_EQ(run("classes NoSuchType").code, 2);
}

TEST(Cli, AStoreFileThatIsNotOursIsRefusedAndLeftAsItWas) {
  const std::string path = ::testing::TempDir() + "mk_cli_foreign.db";
  const std::string content = "SQLite format 3? no: somebody's notes\n";
  { std::ofstream(path, std::ios::binary) << content; }
  const Result r = run("run scenarios/demo.json --store " + path);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find(path), std::string::npos) << r.output;
  std::ifstream in(path, std::ios::binary);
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
         const auto torn = mk::testing::tornBy(
             dir / "notes.db",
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
  std::remove(path.c_str());
  // Two runs in one scenario, then a new process over the same file.
  const Result first = run("run tests/fixtures/store_runs.json --store " + path);
  EXPECT_EQ(first.code, 0) << first.output;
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
  const std::string tail = "Played 1 run: 15.0 s (game time 13.5 s)\n"
                           "Levels completed: 0; left unfinished: defend, defend\n"
                           "Stored: nothing; absent: Level, LevelNew, LevelNew2, level, policy\n";
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
}

// `missionkit place` over copies of the placement fixture in a folder of their own.
class Place : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder a test: ctest runs them side by side.
    dir = std::filesystem::path(::testing::TempDir()) /
          (std::string("mk_cli_place_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The fixture's text with each replacement made once, as a file of the folder.
  std::filesystem::path scene(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    std::string text = mk::testing::readAll(std::filesystem::path(MK_SOURCE_DIR) / "tests/story/fixtures/placement.json");
    for (auto& [from, to] : edits) {
      const auto at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    mk::testing::writeAll(dir / name, text);
    return dir / name;
  }

  std::filesystem::path dir;
};

nlohmann::json boxOn(const nlohmann::json& scene, const std::string& id) {
  for (auto& o : scene["objects"]) {
    if (o["id"] == id) return o["components"][0];
    if (o.contains("children"))
      for (auto& c : o["children"])
        if (c["id"] == id) return c["components"][0];
  }
  return nullptr;
}

TEST_F(Place, WritesAnUnplacedCopyOneUnitAheadAndKeepsEverythingElse) {
  const auto file = scene("placement.json");
  const Result r = run("place " + file.string());
  ASSERT_EQ(r.code, 0) << r.output;
  const auto placed = nlohmann::json::parse(mk::testing::readAll(file));
  EXPECT_TRUE(mk::fieldMatches(nlohmann::json{2, 0, 4}, boxOn(placed, "unplaced")["spawnPosition"], 1e-5)) << placed.dump();
  EXPECT_TRUE(mk::fieldMatches(nlohmann::json{2, 0, 11}, boxOn(placed, "nested")["spawnPosition"], 1e-5)) << placed.dump();
  EXPECT_EQ(boxOn(placed, "placed")["spawnPosition"], (nlohmann::json{7, 1, 7}));
  EXPECT_FALSE(boxOn(placed, "noTemplate").contains("spawnPosition"));
  EXPECT_EQ(boxOn(placed, "unplaced")["triggerboxColor"], (nlohmann::json{0, 1, 0, 1}));
  EXPECT_EQ(placed.dump().find("onetime"), std::string::npos) << "a private field was written";

  // Placed once, the scene has nothing left to place.
  const std::string once = mk::testing::readAll(file);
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
       {{R"("spawnTemplate": "crate", "triggerboxColor")", R"("spawnTemplate": "crate", "spawnPosition": [1, 1, 1], "triggerboxColor")"},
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
  scene("refused.json", {{R"("name": "placement")", R"("name": "refused")"},
                         {R"("spawnTemplate": "crate", "triggerboxColor")", R"("spawnTemplate": 7, "triggerboxColor")"}});
  mk::testing::writeAll(dir / "game.json", R"({ "name": "g", "scenes": ["placement.json", "refused.json"] })");
  const auto before = mk::testing::snapshot(dir);
  const Result r = run("place " + (dir / "game.json").string());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("refused.json at /objects/1/components/0/spawnTemplate"), std::string::npos) << r.output;
  EXPECT_EQ(mk::testing::snapshot(dir), before);
}

TEST_F(Place, TheDemoGameHasNothingToPlace) {
  // Every demo scene opened for editing and written back: no spurious change reaches a file.
  std::filesystem::copy(std::filesystem::path(MK_SOURCE_DIR) / "games/demo", dir / "demo", std::filesystem::copy_options::recursive);
  const auto before = mk::testing::snapshot(dir / "demo" / "scenes");
  const Result r = run("place " + (dir / "demo" / "game.json").string());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(mk::testing::snapshot(dir / "demo" / "scenes"), before);
}

}  // namespace
