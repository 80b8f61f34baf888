#pragma once
// Builds a scene's objects and components from its level data, refusing what is wrong.
#include "host/game.h"

#include <vector>

namespace mk {

class World;
class SceneObject;

// Creates the scene's objects in `world` (not yet placed or active) and returns its roots in file
// order. Throws InputError naming the file and the JSON pointer of the first fault.
std::vector<SceneObject*> buildScene(World& world, const SceneFile& scene, std::vector<LevelWarning>* warnings = nullptr);

// Reads a JSON file; a syntax error names the file, the line and the column.
nlohmann::json readJsonFile(const std::filesystem::path& file);

}  // namespace mk
