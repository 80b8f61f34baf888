// The linter behind `missionkit check`: each broken fixture scene gets exactly one warning, naming
// the object, class and field at fault; the demo game gets none; an object may silence a rule.
#include "host/level/game.h"
#include "host/level/json_file.h"
#include "host/authoring/lint.h"
#include "host/scenarios/scenario_lint.h"
#include "host/level/loader.h"
#include "host/io/memory_store.h"
#include "host/scenarios/runner.h"
#include "platform/declare.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

std::string path(const std::string& p) { return std::string(MK_SOURCE_DIR) + "/" + p; }

std::vector<LintWarning> lintFixture(const std::string& name) {
  const std::string file = path("tests/host/lint/" + name + ".json");
  auto game = gameFromScene(readJsonFile(file), file);  // checks it: every fixture loads
  return lintGame(*game);
}

struct Case {
  const char* fixture;
  const char* rule;
  const char* object;
  const char* className;
  const char* field;
};

TEST(Lint, EachBrokenFixtureGetsOneWarningNamingTheObject) {
  const Case cases[] = {
      {"level_end_past", "level-end-past-scenes", "exit", "EndLevel", "loadNewLevel"},
      {"no_player", "no-player", "lever", "LeverSwitch", ""},
      {"no_camera", "no-main-camera", "player", "Player", ""},
      {"lever_not_trigger", "no-volume", "lever", "LeverSwitch", ""},
      {"pickup_tag_typo", "nothing-to-count", "ammoCount", "AmmoMission", ""},
      {"key_without_door", "key-without-door", "blueKey", "KeyPickup", "itemName"},
      {"counter_without_text", "missing-component", "ammoCount", "AmmoMission", ""},
      {"lever_switches_nothing", "switches-nothing", "lever", "LeverSwitch", "ObjTrigger"},
      {"pickup_without_volume", "no-volume", "ammo2", "LeverPickUp", ""},
      {"pause_without_panel", "empty-reference", "pauseController", "PauseMenu", "pauseMenu"},
      {"scene_name_typo", "unknown-scene", "next", "ButtonSettings", "nextLevel"},
      {"trigger_tag_typo", "tag-nobody-carries", "scareZone", "TriggerBox2", "triggerByTag1"},
      {"object_tag_typo", "tag-nothing-uses", "door", "", "tag"},
      {"animation_target_missing", "target-lacks-component", "scareZone", "TriggerBox2", "animationTarget"},
      {"message_not_received", "operation-not-received", "scareZone", "TriggerBox2", "sendMessage"},
      {"never_active", "never-active", "hint", "", "active"},
      // The traps a new author fell into: each is named.
      {"lock_without_key", "lock-without-key", "door", "DoorScript", "doorName"},
      {"unlock_without_settings", "missing-in-scene", "level1Button", "LevelManagerUnlocked", ""},
      {"pause_to_missing_title", "fixed-scene-missing", "mainMenuButton", "Button", "onClick/0"},
      {"counter_named_by_a_hook", "never-active", "ammoCount", "", "active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto warnings = lintFixture(c.fixture);
    ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : describe(warnings[0]));
    const LintWarning& w = warnings[0];
    EXPECT_EQ(w.rule, c.rule);
    EXPECT_EQ(w.scene, c.fixture);
    EXPECT_EQ(w.object, c.object);
    EXPECT_EQ(w.className, c.className);
    EXPECT_EQ(w.field, c.field);
    EXPECT_FALSE(w.message.empty());
    EXPECT_NE(describe(w).find(std::string("object '") + c.object + "'"), std::string::npos) << describe(w);
  }
}

// A class of a family with trigger hooks acts through a trigger volume: its declaration says so, and `check`
// warns of an object without one.
TEST(Lint, EveryClassWithTriggerHooksDeclaresItsVolume) {
  registerAllClasses();
  for (const auto& [name, info] : Registry::instance().all()) {
    if (info->hasTriggerHooks && !info->family.empty()) {
      EXPECT_TRUE(info->needsVolume) << name;
    }
  }
}

TEST(Lint, TheDemoGameHasNoWarnings) {
  auto game = loadGame(path("games/demo/game.json"));
  for (const LintWarning& w : lintGame(*game)) ADD_FAILURE() << describe(w);
}

// Level data that plays as meant draws none: a locked sliding door and its key (the rules read what
// a class locks and gives from its declaration, whichever class it is).
TEST(Lint, GoodLevelsHaveNoWarnings) {
  for (const char* fixture : {"door_up_locked_with_key"})
    for (const LintWarning& w : lintFixture(fixture)) ADD_FAILURE() << describe(w);
}

// A trap that spans two scenes of a game: a next-level button that leaves time stopped, into a level
// that nothing sets going.
TEST(Lint, ANextLevelButtonIntoALevelThatStaysFrozenIsNamed) {
  const auto warnings = lintGame(*loadGame(path("tests/host/lint/next_level_frozen/game.json")));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rule, "time-stays-stopped");
  EXPECT_EQ(warnings[0].scene, "yard");
  EXPECT_EQ(warnings[0].object, "nextButton");
  EXPECT_NE(warnings[0].message.find("loads the scene 'field' with time still stopped"), std::string::npos) << warnings[0].message;
}

TEST(Lint, AnObjectSilencesARuleByName) {
  EXPECT_TRUE(lintFixture("silenced").empty());
  auto scene = readJsonFile(path("tests/host/lint/silenced.json"));
  scene["objects"][1]["lint"]["ignore"][0] = "no-such-rule";
  try {
    checkScene(scene, "silenced.json");
    FAIL() << "an unknown rule name was accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(e.pointer, "/objects/1/lint/ignore/0");
  }
}

// The runtime side of an empty reference: the pause controller, the next-slide button and a trigger
// box whose animation target has no Animation each skip their step, and say so once, naming the
// object and the field (the scenario's own logCount expectations hold the count).
TEST(Lint, AComponentSkippingAStepWarnsOnceNamingTheObjectAndField) {
  const auto scenario = loadScenario(path("tests/fixtures/empty_reference/warns_once.json"));
  MemoryStore store;
  const Outcome out = runScenario(scenario, store, {});
  EXPECT_EQ(out.expectations, 1);
  for (const Failure& f : out.failures) ADD_FAILURE() << f.what << ": expected " << f.expected << ", found " << f.found;
  // check says the same of the level data, one warning for each.
  std::vector<std::string> rules;
  for (const LintWarning& w : lintGame(*scenario.runs[0].game)) rules.push_back(w.rule + " " + w.object + "." + w.field);
  EXPECT_EQ(rules, (std::vector<std::string>{"empty-reference pauseController.pauseMenu", "empty-reference next.nextLevel",
                                             "target-lacks-component scareZone.animationTarget"}));
}

// A scenario's steps and expectations are looked up in its game: an id no scene has is one warning
// at the step; the objects an edit-mode step adds are known.
TEST(Lint, AScenarioNamingAnObjectNoSceneHasGetsOneWarning) {
  const auto warnings = lintScenario(loadScenario(path("tests/fixtures/empty_reference/unknown_object.json")));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].object, "gaet");
  EXPECT_EQ(warnings[0].pointer, "/steps/0/activate");
  for (const char* demo : {"scenarios/story_editor.json", "scenarios/demo.json"})
    for (const LintWarning& w : lintScenario(loadScenario(path(demo)))) ADD_FAILURE() << demo << ": " << describe(w);
}

}  // namespace
}  // namespace mk
