#pragma once
// What the level data says of how objects look in the viewer (`look`, `rect`): read from the scene
// files, since the host keeps nothing of it. Copies made at run time ("id#n") look like their original.
#include "host/game.h"
#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mk::viewer {

struct Look {
  std::optional<Color> color;
  bool hidden = false;
  std::string label;  // shown over the object in the world, or pointed at from the screen's edge
  std::optional<Rect> rect;
};

class Looks {
 public:
  // The looks of every scene of the game, by scene name and object id.
  explicit Looks(const Game& game);
  const Look& of(std::string_view scene, std::string_view id) const;

 private:
  std::unordered_map<std::string, Look> looks_;  // "scene/id"
  Look none_;
};

// The colour of an object's solid: its look's, else one chosen by its tag.
Color tagColor(std::string_view tag);

}  // namespace mk::viewer
