// A person at the viewer, under a virtual display, with real input (xdotool's keys and button, which
// SDL takes as any keyboard's and mouse's): E at a key takes it, E at its door opens it, the left
// button at the zombie behind it kills it. The session's recording is a player's run that replays.
#include "tests/support/shell.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using mk::test::missionkit;
using mk::test::Result;
using mk::test::shell;

bool have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Person, TakesTheKeyOpensItsDoorAndKillsTheZombieWithRealInput) {
  if (!have("xvfb-run") || !have("xdotool"))
    GTEST_SKIP() << "xvfb-run and xdotool are not installed (scripts/setup.sh installs them)";
  const fs::path dir = fs::temp_directory_path() / ("mk_person_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path rec = dir / "session.json", trace = dir / "trace.jsonl";
  // The person waits for the window, then: E (the key 1.2 ahead), E again (the door behind it),
  // a wait while the door swings open, the left button held at the zombie behind it, a step back
  // with S, Ctrl+Q.
  const std::string session =
      std::string("xvfb-run -a -s '-screen 0 1280x720x24' bash -c '") + MK_MISSIONKIT +
      " play tests/viewer/fixtures/armoury/game.json --record " + rec.string() + " --trace " + trace.string() +
      " & pid=$!\n"
      "for i in $(seq 300); do win=$(xdotool search --onlyvisible --name \"missionkit play\" 2>/dev/null | "
      "head -1); [ -n \"$win\" ] && break; sleep 0.1; done\n"
      "[ -n \"$win\" ] || { kill $pid; echo no window; exit 3; }\n"
      "xdotool windowfocus --sync $win; sleep 1\n"
      "xdotool keydown e; sleep 0.3; xdotool keyup e; sleep 0.5\n"
      "xdotool keydown e; sleep 0.3; xdotool keyup e; sleep 3\n"
      "xdotool mousedown 1; sleep 2; xdotool mouseup 1; sleep 0.5\n"
      "xdotool keydown s; sleep 0.5; xdotool keyup s; sleep 0.3\n"
      "xdotool key ctrl+q\n"
      "wait $pid'";
  const Result r = shell("timeout 120 " + session);
  ASSERT_EQ(r.code, 0) << r.output;
  const std::string t = readAll(trace);
  EXPECT_NE(t.find(R"("ev":"use","hit":"key")"), std::string::npos) << "E at the key";
  EXPECT_NE(t.find(R"("ev":"destroy","id":"key")"), std::string::npos) << "the key taken";
  EXPECT_NE(t.find(R"("ev":"use","hit":"door")"), std::string::npos) << "E at the door";
  EXPECT_NE(t.find(R"("hit":"zombie","enemy":"zombie")"), std::string::npos) << "a shot at the zombie";
  EXPECT_NE(t.find(R"("ev":"destroy","id":"zombie")"), std::string::npos) << "the zombie killed";

  // What the person did is what the recording says, and it plays again headless as a player's run.
  std::ifstream in(rec);
  const nlohmann::json doc = nlohmann::json::parse(in);
  const auto& run = doc["runs"][0];
  EXPECT_EQ(run.value("player", false), true) << run.dump();
  const std::string steps = run["steps"].dump();
  EXPECT_NE(steps.find(R"("hold":"Use")"), std::string::npos) << steps;
  EXPECT_NE(steps.find(R"("hold":"Fire")"), std::string::npos) << steps;
  EXPECT_NE(steps.find(R"("walk":"player")"), std::string::npos) << "S walked the player back: " << steps;
  const Result replay = missionkit("run --player " + rec.string());
  EXPECT_EQ(replay.code, 0) << replay.output;
  fs::remove_all(dir);
}

}  // namespace
