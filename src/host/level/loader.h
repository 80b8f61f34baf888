#pragma once
// Builds a scene's objects and components from its level data, refusing what is wrong.
#include "host/level/game.h"
#include "host/level/json_file.h"

#include <memory>
#include <string>
#include <vector>

namespace mk {

class Scene;
class SceneObject;
struct ParsedText;

// Creates the scene's objects in `scene` (not yet placed or active) and returns its roots in file
// order. Throws InputError naming the file, the JSON pointer of the first fault and the ids of the
// objects on its way. `parsed`, when given, is the file's text as checking it parsed it.
std::vector<SceneObject*> buildScene(Scene& scene, const SceneFile& file, std::vector<LevelWarning>* warnings = nullptr,
                                     const ParsedText* parsed = nullptr);

// A scene built from its level data into a place of its own (a host that offers nothing) with no
// hook run: what checking a file builds, what the writer compares a scene with, and what the first
// world starting at a scene takes (takeBuiltScene). Throws InputError.
class BuiltScene {
 public:
  explicit BuiltScene(const SceneFile& file, std::vector<LevelWarning>* warnings = nullptr, const ParsedText* parsed = nullptr);
  // One document on its own; `where` names it in refusals.
  BuiltScene(nlohmann::json doc, const std::string& where);
  ~BuiltScene();
  BuiltScene(const BuiltScene&) = delete;
  BuiltScene& operator=(const BuiltScene&) = delete;
  const std::vector<SceneObject*>& roots() const { return roots_; }

 private:
  friend std::vector<SceneObject*> takeBuiltScene(const Game& game, int buildIndex, Scene& scene);
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::vector<SceneObject*> roots_;
  bool taken_ = false;
};

// The scene at `buildIndex` as loading the game built it, taken into `scene` (empty): its roots in
// file order, not yet placed or active. Empty when there is none to take (taken already, or a scene
// only checked); then the caller builds it. Only a program's start may take it: what components read
// while they are made must be what it was when the game was read.
std::vector<SceneObject*> takeBuiltScene(const Game& game, int buildIndex, Scene& scene);

}  // namespace mk
