// What the command line writes: every output (trace, placed scenes, store) checked before the run,
// never one of its inputs, never through a planted link, whole or not at all; two runs sharing one
// store; names from level data escaped on the terminal; closed standard streams.
#include "tests/support/scratch.h"
#include "tests/support/shell.h"

#include "host/io/sqlite_store.h"
#include "tests/support/store_files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using mk::testing::readAll;
using mk::testing::writeAll;

// Every entry under a folder, each regular file with its size and a hash of its bytes, a link with
// what it names: what "nothing changed" compares. FIFOs are named, never opened.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) out[name] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) {
      const std::string bytes = readAll(e.path());
      out[name] = fmt::format("{} bytes, hash {}, mode {:o}", bytes.size(), std::hash<std::string>{}(bytes),
                              static_cast<int>(e.status().permissions()));
    } else out[name] = e.is_directory() ? "folder" : "other";
  }
  return out;
}

using mk::test::Result;

// A shell command in the source folder; MK stands for the program.
Result sh(std::string command) {
  for (auto at = command.find("MK"); at != std::string::npos; at = command.find("MK", at + 1))
    command.replace(at, 2, MK_MISSIONKIT);
  const std::string cmd = std::string("cd ") + MK_SOURCE_DIR + " && " + command;
  return mk::test::capture(cmd);
}

// A folder a test, with copies of the store game and its scenario, so that a fault overwrites a copy.
class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path fixtures = fs::path(MK_SOURCE_DIR) / "tests/fixtures";
    fs::copy(fixtures / "store_game", dir / "store_game", fs::copy_options::recursive);
    fs::copy_file(fixtures / "store_runs.json", dir / "runs.json");
    scenario = (dir / "runs.json").string();
  }
  std::string at(const std::string& name) const { return (dir / name).string(); }

  const mk::test::ScratchDir scratch{"mk_outputs"};
  const fs::path& dir = scratch.path();
  std::string scenario;
};

TEST_F(Outputs, AnOutputThatCannotBeWrittenWhereItIsAskedForIsRefusedBeforeTheRunAndNothingChanges) {
  ASSERT_EQ(sh("MK run " + scenario + " --store " + at("store.db") + " 2>&1").code, 0);
  // In a folder of its own: a look at the folder's files would wait for a writer.
  fs::create_directories(dir / "pipes");
  ASSERT_EQ(mkfifo(at("pipes/fifo").c_str(), 0644), 0);
  writeAll(dir / "read_only.jsonl", "kept\n");
  fs::permissions(dir / "read_only.jsonl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    std::string args, says;
  };
  const std::vector<Case> cases = {
      {"--trace " + scenario, "runs.json: the trace would overwrite this file, which the command reads"},
      {"--trace " + at("store_game/scenes/select.json"), "select.json: the trace would overwrite"},
      {"--trace " + at("store_game/game.json"), "game.json: the trace would overwrite"},
      {"--store " + at("store.db") + " --trace " + at("store.db"), "store.db: the trace would overwrite"},
      {"--store " + scenario, "runs.json: the store would overwrite"},
      {"--trace " + at("no/such/folder/trace.jsonl"), "the trace cannot be written here: its folder"},
      {"--trace " + at("pipes/fifo"), "fifo: the trace cannot be written here: it is a FIFO, not a file"},
      {"--trace /dev/null", "/dev/null: the trace cannot be written here: it is a device"},
      {"--trace " + at("store_game"), "the trace cannot be written here: it is a folder"},
      {"--trace " + at("read_only.jsonl"), "read_only.jsonl: the trace cannot be written here: the file is read-only"},
      {"--trace ''", "the trace cannot be written here: no file name was given"},
      {"--store ''", "--store: needs a file name"},
  };
  const auto before = snapshot(dir), game = snapshot(dir / "store_game" / "scenes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // A FIFO without a reader would block an open for writing: the run must not get that far.
    const Result r = sh("timeout 60 MK run " + scenario + " " + c.args + " 2>&1");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("run 1 ("), std::string::npos) << "the run started: " << r.output;
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_EQ(snapshot(dir / "store_game" / "scenes"), game);
  }
}

TEST_F(Outputs, ATraceIsWrittenInFullOrLeavesTheOldFileAsItWas) {
  // Through a link: the file it names gets the trace, the link stays, the mode is kept.
  writeAll(dir / "real.jsonl", "old\n");
  fs::permissions(dir / "real.jsonl", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(dir / "real.jsonl", dir / "link.jsonl");
  Result r = sh("MK run " + scenario + " --trace " + at("link.jsonl") + " 2>&1");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(dir / "link.jsonl"));
  const std::string trace = readAll(dir / "real.jsonl");
  EXPECT_NE(trace.find("\"ev\":\"scene\""), std::string::npos) << trace;
  EXPECT_EQ(fs::status(dir / "real.jsonl").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A device that fills up (a file size limit stands in for it): exit 2 with a message, the old
  // trace as it was, nothing left beside it.
  const auto before = snapshot(dir);
  r = sh("sh -c \"trap '' XFSZ; ulimit -f 0; exec MK run " + scenario + " --trace " + at("link.jsonl") + "\" 2>&1");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("the trace could not be written in full (File too large); the file was left as it was"), std::string::npos)
      << r.output;
  EXPECT_EQ(snapshot(dir), before);

  // Standard output on a full device: exit 2, said on standard error.
  r = sh("MK run " + scenario + " --trace - 2>&1 >/dev/full");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("standard output: the trace could not be written in full (No space left on device)"), std::string::npos)
      << r.output;
}

TEST_F(Outputs, WithStandardErrorClosedTheTraceGetsNothingButTheTrace) {
  const Result r = sh("MK run " + scenario + " --trace " + at("trace.jsonl") + " 2>&-");
  EXPECT_EQ(r.code, 0) << r.output;
  std::istringstream lines(readAll(dir / "trace.jsonl"));
  int n = 0;
  for (std::string line; std::getline(lines, line); ++n)
    EXPECT_TRUE(nlohmann::json::accept(line)) << "line " << n + 1 << ": " << line;
  EXPECT_GT(n, 0);
}

TEST_F(Outputs, NamesFromLevelDataReachTheTerminalEscaped) {
  writeAll(dir / "store_game" / "game.json",
           R"({ "name": "Evil\u001b]0;owned\u0007\u001b[2J\u009b31m", "scenes": ["scenes/select.json"] })");
  const Result r = sh("MK check " + at("store_game/game.json") + " 2>&1");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("game 'Evil\\x1b]0;owned\\x07\\x1b[2J\\u009b31m'"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.output.find("\xc2\x9b"), std::string::npos);
}

// Two loops of runs over one store at once, each run keeping a key of its own: every run is let
// through (a busy store is waited for) and every key is kept. The first run of each finds no store.
TEST_F(Outputs, TwoLoopsOfRunsOnOneStoreKeepEveryKey) {
  constexpr int kRuns = 20;
  const std::string game = (dir / "store_game" / "game.json").string();
  for (char loop : {'a', 'b'})
    for (int i = 0; i < kRuns; ++i)
      writeAll(dir / fmt::format("{}{}.json", loop, i), fmt::format(R"({{ "game": "{}", "scene": "select", "store": {{ "{}{}": {} }},
                              "steps": [ {{ "at": 0.1, "clickUI": "next" }}, {{ "at": 0.2, "expect": {{ "store": {{ "Level": 4 }} }} }} ] }})",
                                                                    game, loop, i, i + 1));
  const std::string store = at("shared.db");
  auto loop = [&](char name) {
    return fmt::format(
        "( for i in $(seq 0 {}); do MK run {}/{}$i.json --store {} >{}/{}$i.log 2>&1 || echo \"{}$i failed\"; done )", kRuns - 1,
        dir.string(), name, store, dir.string(), name, name);
  };
  const Result r = sh(loop('a') + " & " + loop('b') + " & wait");
  EXPECT_EQ(r.output, "") << r.output << readAll(dir / "a0.log") << readAll(dir / "b0.log");
  mk::SqliteStore s(store);
  for (char name : {'a', 'b'})
    for (int i = 0; i < kRuns; ++i) EXPECT_EQ(s.getInt(fmt::format("{}{}", name, i), 0), i + 1) << name << i;
}

// `missionkit place` over copies of the placement fixture.
class PlaceOutputs : public Outputs {
 protected:
  fs::path scene(const std::string& name) {
    std::string text = readAll(fs::path(MK_SOURCE_DIR) / "tests/story/fixtures/placement.json");
    text.replace(text.find("\"placement\""), 11, "\"" + fs::path(name).stem().string() + "\"");
    writeAll(dir / name, text);
    return dir / name;
  }
  std::string place(const fs::path& target) { return "MK place " + target.string() + " 2>&1"; }
};

TEST_F(PlaceOutputs, ALinkedSceneIsPlacedInTheFileTheLinkNamesAndStaysALink) {
  fs::create_directories(dir / "real");
  const std::string text = readAll(scene("real/s.json"));
  fs::create_symlink(dir / "real" / "s.json", dir / "s.json");
  writeAll(dir / "game.json", R"({ "name": "g", "scenes": ["s.json"] })");
  const Result r = sh(place(dir / "game.json"));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(dir / "s.json"));
  EXPECT_NE(readAll(dir / "real" / "s.json"), text) << "the scene the link names was not placed";
  EXPECT_NE(readAll(dir / "real" / "s.json").find("\"spawnPosition\""), std::string::npos);
}

TEST_F(PlaceOutputs, APlantedTemporaryNameIsNeverWrittenThrough) {
  const fs::path s = scene("s.json");
  writeAll(dir / "victim.txt", "somebody's file\n");
  for (const char* planted : {"s.json.tmp", ".s.json.tmp"}) fs::create_symlink(dir / "victim.txt", dir / planted);
  const Result r = sh(place(s));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(readAll(dir / "victim.txt"), "somebody's file\n");
  EXPECT_NE(readAll(s).find("\"spawnPosition\""), std::string::npos);
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{".s.json.tmp", "runs.json", "s.json", "s.json.tmp", "store_game", "victim.txt"}));
}

TEST_F(PlaceOutputs, WhenOneSceneCannotBeWrittenNoneIs) {
  scene("first.json");
  scene("second.json");
  writeAll(dir / "game.json", R"({ "name": "g", "scenes": ["first.json", "second.json"] })");
  fs::permissions(dir / "second.json", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto before = snapshot(dir);
  const Result r = sh(place(dir / "game.json"));
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("second.json: the placed scene cannot be written here: the file is read-only"), std::string::npos)
      << r.output;
  EXPECT_EQ(snapshot(dir), before);
}

// Killed at any moment, `place` leaves every scene as it was or as placed, and nothing else.
TEST_F(PlaceOutputs, AKillAtAnyMomentLeavesEverySceneOldOrNew) {
  const std::vector<std::string> names = {"one.json", "two.json", "three.json", "four.json"};
  std::map<std::string, std::string> old, placed;
  for (auto& n : names) old[n] = readAll(scene(n));
  writeAll(dir / "game.json", R"({ "name": "g", "scenes": ["one.json", "two.json", "three.json", "four.json"] })");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(sh(place(dir / "game.json")).code, 0);
  const auto whole = std::chrono::steady_clock::now() - started;
  for (auto& n : names) placed[n] = readAll(dir / n);
  const auto files = snapshot(dir);

  std::mt19937 random(21);
  int cut = 0, finished = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    for (auto& n : names) writeAll(dir / n, old[n]);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string target = (dir / "game.json").string();
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execl(MK_MISSIONKIT, MK_MISSIONKIT, "place", target.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Anywhere in the run, most of all near its end, where the scenes are written.
    const double share = 1.0 - std::pow(std::uniform_real_distribution<double>(0, 1)(random), 3) * 0.9;
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(whole * share));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    (WIFSIGNALED(status) ? cut : finished) += 1;
    for (auto& n : names) {
      const std::string now = readAll(dir / n);
      EXPECT_TRUE(now == old[n] || now == placed[n]) << n << " is neither old nor placed: " << now.size() << " bytes";
    }
    // Nothing else is written. A kill between naming a finished scene's temporary file and renaming
    // it over the scene (two system calls) leaves that file: the placed scene, whole, under a name
    // of ours.
    std::set<std::string> present, expected;
    for (auto& [n, f] : snapshot(dir)) present.insert(n);
    for (auto& [n, f] : files) expected.insert(n);
    for (const std::string& n : present) {
      if (expected.count(n)) continue;
      const std::string stem = n.substr(1, n.find(".json.") + 4);
      EXPECT_TRUE(n.size() > 22 && n[0] == '.' && placed.count(stem) && n.substr(n.size() - 4) == ".tmp")
          << n << " was left beside the scenes";
      if (placed.count(stem)) {
        EXPECT_EQ(readAll(dir / n), placed[stem]) << n;
      }
      fs::remove(dir / n);
    }
  }
  EXPECT_GT(cut, 0) << "no run was killed: the test proves nothing";
}

// What a command writes to standard output is its result: on a full device, or past the file size
// limit (which would otherwise end it by SIGXFSZ without a word), it fails with exit 2 and says so.
TEST_F(Outputs, StandardOutputThatCannotBeWrittenFailsTheCommand) {
  for (const std::string& command : std::vector<std::string>{"schema", "classes --json", "check " + at("store_game/game.json"),
                                                             "run " + scenario, "test " + scenario, "--version"}) {
    SCOPED_TRACE(command);
    const Result full = sh("MK " + command + " 2>&1 >/dev/full");
    EXPECT_EQ(full.code, 2) << full.output;
    EXPECT_NE(full.output.find("error: standard output could not be written in full (No space left on device)"), std::string::npos)
        << full.output;
  }
  const Result limited = sh("sh -c 'ulimit -f 1; exec MK schema > " + at("schema.json") + "' 2>&1");
  EXPECT_EQ(limited.code, 2) << limited.output;
  EXPECT_NE(limited.output.find("error: standard output could not be written in full (File too large)"), std::string::npos)
      << limited.output;
  const Result trace = sh("sh -c 'ulimit -f 0; exec MK run " + scenario + " --trace " + at("t.jsonl") + "' 2>&1");
  EXPECT_EQ(trace.code, 2) << trace.output;
  EXPECT_NE(trace.output.find("the trace could not be written in full (File too large)"), std::string::npos) << trace.output;
}

// A name that is not UTF-8 (a Latin-1 folder) is kept as its bytes to find the files, and shown
// escaped where only text may stand: on the terminal, in the report's JSON and in JUnit XML.
TEST_F(Outputs, NamesThatAreNotUtf8AreFoundAndShownEscaped) {
  const fs::path latin = dir / "caf\xe9";
  fs::create_directories(latin);
  fs::copy(dir / "store_game", latin / "store_game", fs::copy_options::recursive);
  writeAll(latin / "r\xe9sum\xe9.json", readAll(dir / "runs.json"));
  const std::string file = (latin / "r\xe9sum\xe9.json").string();
  const Result r = sh("MK run '" + file + "' --report " + at("report.json") + " 2>&1");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("caf\\xe9/r\\xe9sum\\xe9.json: "), std::string::npos) << r.output;
  const nlohmann::json report = nlohmann::json::parse(readAll(dir / "report.json"));
  EXPECT_EQ(report["scenario"], (dir / "caf\\xe9/r\\xe9sum\\xe9.json").string());
  EXPECT_EQ(report["runs"][0]["source"], "r\\xe9sum\\xe9.json");
  const Result t = sh("MK test '" + latin.string() + "' --junit " + at("junit.xml") + " 2>&1");
  EXPECT_EQ(t.code, 0) << t.output;
  EXPECT_EQ(t.output.find('\xe9'), std::string::npos) << t.output;
  EXPECT_EQ(std::system(("xmllint --noout " + at("junit.xml")).c_str()), 0) << readAll(dir / "junit.xml");
  EXPECT_NE(readAll(dir / "junit.xml").find("r\\xe9sum\\xe9"), std::string::npos);
}

}  // namespace
