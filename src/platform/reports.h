#pragma once
// What the platform's own objects report to the host when their state changes: an object switched
// on or off, a UI element's text or state, an animator's parameters. The host lists each among the
// frame's events (host/frame/frame_events.h).
#include <string>
#include <variant>

namespace mk {

struct Activated {
  std::string id;
};
struct Deactivated {
  std::string id;
};
struct TextChanged {
  std::string id, text;
};
struct ButtonChanged {
  std::string id;
  bool interactable;
};
struct ImageChanged {
  std::string id;
  bool enabled;
};
struct AnimTriggered {
  std::string id, trigger;
};
struct AnimBoolSet {
  std::string id, name;
  bool value;
};
struct AnimCrossFaded {
  std::string id, clip;
  double seconds;
};

// The player framework's player hit (by: the hitter's id, empty for none in particular) and killed.
struct PlayerHurt {
  std::string id, by;
  double amount, health;
};
struct PlayerDied {
  std::string id, by;
};

using StateReport = std::variant<Activated, Deactivated, TextChanged, ButtonChanged, ImageChanged, AnimTriggered, AnimBoolSet,
                                 AnimCrossFaded, PlayerHurt, PlayerDied>;

}  // namespace mk
