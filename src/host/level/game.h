#pragma once
// A game as its files give it: the build settings and the scenes in build order, read and checked.
#include "host/io/input_error.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mk {

// Level data that loads but will not play as meant (`missionkit check` prints these, exit 0).
struct LevelWarning {
  std::string file, pointer, reason;
};

class BuiltScene;

// A scene's level data. A scene read from its file keeps the file's text, not its document: the
// document of a large scene is several times its text, and is made only while something reads it.
// A document given as it is (by a tool, a test, the editor) is kept as it is.
struct SceneFile {
  std::string name;
  std::filesystem::path path;
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const nlohmann::json> given;

  // The level data as a document: the one given, else the text parsed anew (null without either).
  std::shared_ptr<const nlohmann::json> document() const;
  // Each of its objects, nested ones too, parents first (json_file.h's forEachLevelObject).
  void forEachObject(const std::function<bool(std::string_view id, bool hasComponents)>& wanted,
                     const std::function<void(const nlohmann::json& object)>& visit) const;
};

struct Game {
  std::filesystem::path file;
  std::string name;
  nlohmann::json settings = nlohmann::json::object();
  std::vector<SceneFile> scenes;  // position = build index
  // The scenes as checking built them, by build index, for the first world that starts at one: a
  // scene is built once per load (loader.h's takeBuiltScene).
  mutable std::vector<std::shared_ptr<BuiltScene>> built;

  int indexOf(std::string_view sceneName) const;  // -1 when absent
  std::string setting(std::string_view key) const;
  bool flag(std::string_view key, bool fallback) const;
};

// Reads a game file and every scene it lists, checking all of them; throws InputError.
// Warnings of the components' declarations go to `warnings` when given.
std::shared_ptr<const Game> loadGame(const std::filesystem::path& gameFile, std::vector<LevelWarning>* warnings = nullptr);
// A game of one scene given as JSON text (tests, tools); `where` names it in errors.
std::shared_ptr<const Game> gameFromScene(nlohmann::json scene, std::string where = "<scene>",
                                          nlohmann::json settings = nlohmann::json::object());
// Checks one scene document against the component declarations; throws InputError.
void checkScene(nlohmann::json scene, const std::string& file, std::vector<LevelWarning>* warnings = nullptr);

}  // namespace mk
