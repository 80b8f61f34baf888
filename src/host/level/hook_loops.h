#pragma once
// Event hooks that can call themselves again through their listeners: a warning of `check`.
#include "host/level/game.h"

#include <string>
#include <utility>
#include <vector>

namespace mk {

class SceneObject;

// `objects`: a scene's objects that carry components, each with its JSON pointer in `file`.
void warnHookLoops(const std::vector<std::pair<SceneObject*, std::string>>& objects, const std::string& file,
                   std::vector<LevelWarning>& warnings);

}  // namespace mk
