#pragma once
// The linter behind `missionkit check`: level data that loads but will not play as meant. Each rule
// reads the class declarations (tags, volumes, needs, switch targets) of the components a scene
// uses; a warning names the scene, the object, the class and field, what will happen and the mend.
#include "host/level/lint_rules.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace mk {

struct Game;

struct LintWarning {
  std::string rule;       // "no-volume": what an object's "lint": {"ignore": [...]} names to silence it
  std::string file;       // the scene file
  std::string scene;      // the scene's name
  std::string object;     // the object's id; empty for the scene as a whole
  std::string className;  // the component class, when one is at fault
  std::string field;      // its field, when one is at fault
  std::string pointer;    // the JSON pointer of the place
  std::string message;    // what will happen, and how to mend it
};

// Lints checked scene documents: one scene alone (no game: rules about the scene list are skipped),
// or every scene of a game.
std::vector<LintWarning> lintScene(const nlohmann::json& scene, const std::string& file, const std::string& sceneName);
std::vector<LintWarning> lintGame(const Game& game);
// One scene of a game as `scene` has it now (an editor's copy), the game's other scenes around it.
std::vector<LintWarning> lintScene(const Game& game, const nlohmann::json& scene, const std::string& file,
                                   const std::string& sceneName);

// "scene 'level0', object 'door', DoorScript.doorName: ..." for the terminal.
std::string describe(const LintWarning& w);

}  // namespace mk
