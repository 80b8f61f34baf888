#pragma once
// What the level data says of how objects look in the viewer (`look`, `rect`): read from the scene
// files, since the host keeps nothing of it. Copies made at run time ("id#n") look like their original.
#include "host/level/game.h"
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
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using ById = std::unordered_map<std::string, Look, Hash, std::equal_to<>>;

 public:
  // The looks of every scene of the game, by scene name and object id.
  explicit Looks(const Game& game);
  const Look& of(std::string_view scene, std::string_view id) const { return in(scene).of(id); }

  // The looks of one scene: what a pass over every object of a frame asks, without naming the
  // scene each time. Most objects have no look of their own; asking for theirs costs little.
  class InScene {
   public:
    const Look& of(std::string_view id) const;

   private:
    friend class Looks;
    InScene(const ById* looks, const Look& none) : looks_(looks), none_(&none) {}
    const ById* looks_;
    const Look* none_;
  };
  InScene in(std::string_view scene) const;

 private:
  std::unordered_map<std::string, ById, Hash, std::equal_to<>> scenes_;  // only objects with a look or a rect
  Look none_;
};

// The colour of an object's solid: its look's, else one chosen by its tag.
Color tagColor(std::string_view tag);

}  // namespace mk::viewer
