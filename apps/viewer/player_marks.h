#pragma once
// What the viewer shows of the player framework's weapon and buttons over the screen: the weapon in
// the player's hands while it holds one, a muzzle flash at each shot, a hit marker round the
// crosshair when a shot hits an enemy, and on a touch screen the on-screen "Use" button. Drawn
// through ImGui's background list, in the game's screen pixels.
#include "host/frame/frame_events.h"
#include "platform/types.h"

struct ImDrawList;
struct ImFont;

namespace mk {
class World;
}

namespace mk::viewer {

// Where the on-screen "Use" button of a touch screen lies, in the game's screen pixels.
Rect touchUseButton(int width, int height);

// Whether the player holds a weapon now: one whose object and model are active.
bool holdsWeapon(World& world);

class PlayerMarks {
 public:
  // The frame's shots, seen at `now` (the session's seconds).
  void read(const FrameEvents& events, double now);
  void draw(ImDrawList& dl, ImFont* font, double now, int width, int height, bool holding, bool touch) const;
  bool hitShown(double now) const { return now < hitUntil_; }
  bool flashShown(double now) const { return now < flashUntil_; }

 private:
  double flashUntil_ = -1, hitUntil_ = -1;
  int flashes_ = 0;  // shots so far, so that two flashes in a row are not the same shape
};

}  // namespace mk::viewer
