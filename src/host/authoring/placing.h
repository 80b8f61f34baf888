#pragma once
// `missionkit place`: what the editor hooks of a game's classes would save, scene by scene.
#include "host/level/game.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <vector>

namespace mk {

struct PlacedScene {
  std::filesystem::path file;
  nlohmann::ordered_json doc;  // the level data that replaces the file
};

// Opens each scene of the game in edit mode for one frame and gives the scenes whose configured
// fields the edit-mode hooks changed, as the scene writer would write them. Writes nothing; throws
// InputError when a scene would not read back.
std::vector<PlacedScene> placeScenes(const std::shared_ptr<const Game>& game);

}  // namespace mk
