#pragma once
// Builds a scene's objects and components from its level data, refusing what is wrong.
#include "host/game.h"
#include "host/json_file.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mk {

class Scene;
class SceneObject;

// Creates the scene's objects in `scene` (not yet placed or active) and returns its roots in file
// order. Throws InputError naming the file and the JSON pointer of the first fault.
std::vector<SceneObject*> buildScene(Scene& scene, const SceneFile& file, std::vector<LevelWarning>* warnings = nullptr);

// The scene at `buildIndex` as checking the game built it, taken into `scene` (empty): its roots in
// file order, not yet placed or active. Empty when there is none to take (taken already, or a scene
// only checked); then the caller builds it. Only a program's start may take it: what components read
// while they are made must be what it was when the game was read.
std::vector<SceneObject*> takeCheckedScene(const Game& game, int buildIndex, Scene& scene);

// A scene read from level data into a place of its own, with no hook run: for checking a file and
// for comparing a scene with what its file says. Throws InputError.
class ScratchScene {
 public:
  ScratchScene(nlohmann::json doc, const std::string& where);
  ~ScratchScene();
  const std::vector<SceneObject*>& roots() const { return roots_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::vector<SceneObject*> roots_;
};

}  // namespace mk
