// The runner: every step applied or checked once, in the frame where it is due; a run as long as
// its last step; the keys of a runs file that every run takes.
#include "host/frame/due.h"
#include "host/io/memory_store.h"
#include "host/scenarios/runner.h"
#include "platform/declare.h"
#include "tests/support/scratch.h"
#include "tests/support/store_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

namespace mk {
namespace {

using nlohmann::json;

const bool kRegistered = (registerAllClasses(), true);

// A scenario file of the store check game, in a folder of its own per test.
class Runner : public ::testing::Test {
 protected:
  std::filesystem::path file(json doc, const std::string& name = "scenario.json") {
    if (!doc.contains("game")) doc["game"] = kGame;
    testing::writeAll(dir / name, doc.dump());
    return dir / name;
  }
  Outcome play(json doc, MemoryStore* into = nullptr) {
    MemoryStore own;
    return runScenario(loadScenario(file(std::move(doc))), into ? *into : own, {});
  }

  static constexpr const char* kGame = MK_SOURCE_DIR "/tests/fixtures/store_game/game.json";
  const test::ScratchDir scratch{"mk_runner"};
  const std::filesystem::path& dir = scratch.path();
};

// The frame in which a step at `at` is due, found by walking the frames: the first whose start,
// within a nanosecond, is not before it.
long walkedFrame(double at, int fps) {
  long f = 0;
  while (static_cast<double>(f) / fps < at - 1e-9) ++f;
  return f;
}

// Every step fails in the frame it is looked at: an action on an object that is not there, an
// expectation of a scene that is not there; each names itself, so a failure tells which step it was.
TEST_F(Runner, EveryStepIsAppliedOrCheckedOnceInTheFrameWhereItIsDue) {
  std::mt19937 random(19);
  for (int fps : {1, 7, 24, 30, 60, 144, 1000}) {
    SCOPED_TRACE(fps);
    std::vector<double> times;
    std::uniform_real_distribution<double> anywhere(0, 2.5);
    for (int i = 0; i < 40; ++i) times.push_back(anywhere(random));
    // On a frame's start, a hair either side of it, and halfway between two.
    for (long k : {0L, 1L, 2L, static_cast<long>(fps), static_cast<long>(fps) + 3})
      for (double off : {0.0, 1e-10, -1e-10, 1e-6, -1e-6, 0.5 / fps})
        if (double t = static_cast<double>(k) / fps + off; t >= 0) times.push_back(t);
    json steps = json::array();
    std::map<std::string, double> due;  // what each step's failure names, and its time
    for (std::size_t i = 0; i < times.size(); ++i) {
      const std::string name = "s" + std::to_string(i);
      if (i % 2) {
        steps.push_back({{"at", times[i]}, {"activate", name}});
        due["an object '" + name + "'"] = times[i];
      } else {
        steps.push_back({{"at", times[i]}, {"expect", {{"scene", name}}}});
        due[json(name).dump()] = times[i];
      }
    }
    const Outcome out = play({{"scene", "select"}, {"fps", fps}, {"steps", steps}});
    ASSERT_EQ(out.failures.size(), times.size());
    std::map<std::string, int> seen;
    for (const Failure& f : out.failures) {
      ASSERT_TRUE(due.count(f.expected)) << f.expected;
      EXPECT_EQ(++seen[f.expected], 1) << f.expected;
      EXPECT_EQ(f.frame, walkedFrame(due[f.expected], fps)) << f.expected << " at " << due[f.expected];
      EXPECT_EQ(f.found.find("the run ended first"), std::string::npos) << f.found;
    }
    const double last = *std::max_element(times.begin(), times.end());
    EXPECT_EQ(out.frames, walkedFrame(last, fps) + 1);
    EXPECT_EQ(dueFrame(last, fps), walkedFrame(last, fps));
  }
}

// A last expectation between two frames (61 frames and a bit at 60 per second) is looked at one
// frame after the run would have stopped at a whole number of frames.
TEST_F(Runner, ALastExpectationBetweenTwoFramesPassesWhenItHoldsAndFailsWhenItDoesNot) {
  auto at = [](json expect) { return json{{"scene", "select"}, {"steps", {{{"at", 1.0166}, {"expect", expect}}}}}; };
  const Outcome holds = play(at({{"store", {{"Level", nullptr}}}, {"scene", "select"}}));
  EXPECT_TRUE(holds.failures.empty()) << holds.failures.front().found;
  EXPECT_EQ(holds.expectations, 2);
  EXPECT_EQ(holds.frames, 62);

  const Outcome fails = play(at({{"store", {{"Level", 4}}}}));
  ASSERT_EQ(fails.failures.size(), 1u);
  EXPECT_EQ(fails.failures[0].frame, 61);
  EXPECT_EQ(fails.failures[0].found, "null");
}


// The keys at the top of a runs file are every run's defaults; a "store" there is set at the start
// of every run, then the run's own keys over it.
TEST_F(Runner, ATopLevelStoreSeedsEveryRun) {
  MemoryStore store;
  const json click = {{"at", 0.2}, {"clickUI", "next"}};
  const Outcome out = play(
      {{"game", kGame},
       {"scene", "select"},
       {"store", {{"Level", 3}, {"LevelNew", 1}}},
       {"runs",
        {{{"steps",
           {{{"at", 0.1}, {"expect", {{"store", {{"Level", 3}, {"LevelNew", 1}}}}}},
            click,
            {{"at", 0.3}, {"expect", {{"store", {{"Level", 4}}}}}}}}},
         {{"store", {{"LevelNew", 2}}}, {"steps", {{{"at", 0.1}, {"expect", {{"store", {{"Level", 3}, {"LevelNew", 2}}}}}}}}}}}},
      &store);
  for (const Failure& f : out.failures) ADD_FAILURE() << "run " << f.run + 1 << " " << f.what << ": " << f.found;
  EXPECT_EQ(out.expectations, 3);
}

// Steps that could only do nothing are refused before the run, with the file and the place.
TEST_F(Runner, StepsThatCouldOnlyDoNothingAndUnknownTopKeysAreRefused) {
  struct Case {
    const char* what;
    json doc;
    const char* pointer;
    const char* says;
  };
  auto step = [](json s) {
    s["at"] = 0.1;
    return json{{"scene", "select"}, {"steps", {s}}};
  };
  const Case cases[] = {
      {"a misspelt button", step({{"press", "Usee"}}), "/steps/0/press", "no button or key is named 'Usee'"},
      {"a button in the wrong case", step({{"hold", "use"}}), "/steps/0/hold", "no button or key is named 'use'"},
      {"a look at an object without a camera", step({{"look", "next"}, {"toward", {0, 0, 1}}}), "/steps/0/look",
       "'next' carries no MainCamera in any scene of the game"},
      {"an operation its object does not offer", step({{"call", "next"}, {"operation", "PauseMenu.PauseGame"}}), "/steps/0/call",
       "'next' carries no PauseMenu in any scene of the game: it does not offer PauseMenu.PauseGame"},
      {"an object no scene has", step({{"call", "ghost"}, {"operation", "ButtonSettings.ButtonNextLevel"}}), "/steps/0/call",
       "no scene of the game has an object 'ghost'"},
      {"damage to what is no enemy", step({{"damage", "next"}, {"amount", 5}}), "/steps/0/damage", "'next' carries no Enemy"},
      {"three actions in one step, the first two of the table named",
       step({{"expect", {{"scene", "select"}}}, {"press", "Use"}, {"hold", "Use"}}), "/steps/0",
       "a step has one action, found 'hold' and 'press'"},
      {"an unknown key at the top of a runs file",
       {{"colour", 1}, {"runs", {{{"scene", "select"}}}}},
       "/colour",
       "unknown scenario key 'colour'"},
      {"an included run at the top",
       {{"scenario", "x.json"}, {"runs", {{{"scene", "select"}}}}},
       "/scenario",
       "stands in \"runs\""},
      {"a default named at its own place",
       {{"store", {{"Level", "four"}}}, {"runs", {{{"scene", "select"}}}}},
       "/store/Level",
       "a stored value is an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      loadScenario(file(c.doc));
      ADD_FAILURE() << "not refused";
    } catch (const InputError& e) {
      EXPECT_EQ(e.pointer, c.pointer);
      EXPECT_NE(e.reason.find(c.says), std::string::npos) << e.reason;
    }
  }
}

// A player's run ("player": true, or every run under `--player`) is refused before it starts when
// one of its steps is none a person at the game could take, naming the step.
TEST_F(Runner, APlayersRunRefusesEveryStepAPlayerCouldNotTake) {
  const char* demo = MK_SOURCE_DIR "/games/demo/game.json";
  auto run = [&](json s) {
    s["at"] = 0.1;
    return json{{"game", demo}, {"scene", "defend"}, {"player", true}, {"steps", {s}}};
  };
  struct Case {
    json step;
    const char* pointer;
    const char* says;
  };
  const Case refused[] = {
      {{{"damage", "zombie1"}, {"amount", 100}}, "/steps/0/damage", "no player can take a \"damage\" step"},
      {{{"move", "player"}, {"to", {0, 1, 5}}}, "/steps/0/move", "no player can take a \"move\" step"},
      {{{"call", "pauseController"}, {"operation", "PauseMenu.PauseGame"}}, "/steps/0/call", "\"call\""},
      {{{"activate", "exit"}}, "/steps/0/activate", "\"activate\""},
      {{{"deactivate", "exit"}}, "/steps/0/deactivate", "\"deactivate\""},
      {{{"editMode", true}}, "/steps/0/editMode", "\"editMode\""},
      {{{"setField", "exit.tag"}, {"value", "Untagged"}}, "/steps/0/setField", "\"setField\""},
      {{{"walk", "zombie1"}, {"to", {0, 1, 5}}, {"speed", 3}}, "/steps/0/walk", "a player walks only the player"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.step.dump());
    for (bool byFlag : {false, true}) {
      json doc = run(c.step);
      if (byFlag) doc.erase("player");
      try {
        loadScenario(file(doc), byFlag);
        ADD_FAILURE() << "not refused";
      } catch (const InputError& e) {
        EXPECT_EQ(e.file, (dir / "scenario.json").string());
        EXPECT_EQ(e.pointer, c.pointer);
        EXPECT_NE(e.reason.find(c.says), std::string::npos) << e.reason;
      }
    }
  }
  try {
    json doc = run({{"press", "Use"}});
    doc["editing"] = true;
    loadScenario(file(doc));
    ADD_FAILURE() << "an editing run is no player's";
  } catch (const InputError& e) {
    EXPECT_EQ(e.pointer, "/editing");
  }
  // What a person does, and what the outside world answers, all stand.
  json steps = json::array({{{"at", 0.1}, {"hold", "Fire"}},
                            {{"at", 0.2}, {"release", "Fire"}},
                            {{"at", 0.2}, {"press", "Escape"}},
                            {{"at", 0.3}, {"use", true}},
                            {{"at", 0.3}, {"walk", "player"}, {"to", {0, 1, 3}}, {"speed", 4}},
                            {{"at", 0.3}, {"look", "view"}, {"toward", {0, 1, 9}}},
                            {{"at", 0.4}, {"click", "Play"}},
                            {{"at", 0.4}, {"clickAt", {5, 5}}},
                            {{"at", 0.4}, {"clickUI", "pauseButton"}},
                            {{"at", 0.5}, {"acceptConsent", true}},
                            {{"at", 0.5}, {"adReady", "rewardedVideo"}},
                            {{"at", 0.5}, {"adFinish", "rewardedVideo"}, {"result", "finished"}},
                            {{"at", 0.6}, {"expect", {{"scene", "defend"}}}}});
  const Scenario s = loadScenario(file({{"game", demo}, {"scene", "defend"}, {"player", true}, {"steps", steps}}));
  EXPECT_TRUE(s.runs.front().player);
  EXPECT_EQ(s.runs.front().steps.size(), steps.size());
}

}  // namespace
}  // namespace mk
