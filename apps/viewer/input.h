#pragma once
// What the player's keyboard, mouse and touches mean to the game, as scenario steps applied at the
// start of the next frame: E (or a finger on the on-screen "Use" button) holds "Use", the left button
// holds "Fire" (or clicks the retained or GUI button under a free cursor), Escape and Tab are
// pressed, the mouse looks and WASD walks.
#include "host/frame/frame_events.h"
#include "viewer/screen_ui.h"

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace mk {
class World;
}

namespace mk::viewer {

class PlayerInput {
 public:
  using ToScreen = std::function<void(int wx, int wy, float& x, float& y)>;

  // One window event; the steps it stands for are appended to `out`. `gui` is the last GUI pass.
  void event(const SDL_Event& e, World& w, const std::vector<UiButton>& uiButtons, const std::vector<GuiDraw>& gui,
             const ToScreen& toScreen, std::vector<nlohmann::json>& out);
  // Once a frame, after the events: the mouse's look and the keys held for walking.
  void frame(World& w, const Uint8* keys, int fps, std::vector<nlohmann::json>& out);
  // The cursor is locked in the window (the mouse looks with every motion, a click only fires),
  // whether the game locked it or the player framework holds it for the player's look.
  void setCursorLocked(bool locked) { cursorLocked_ = locked; }
  // A finger down or up at a point of the game's screen (`width` by `height`): on the on-screen
  // "Use" button it holds and lets go "Use".
  void touch(bool down, SDL_FingerID finger, float x, float y, int width, int height, std::vector<nlohmann::json>& out);
  bool touched() const { return touched_; }  // a touch screen is in use: its buttons are shown

  // A touch screen's controls: a stick held ahead and to the side (each -1 to 1, walking as far as
  // it is pushed) until it is moved again, a drag that looks as the mouse does, and a tap that
  // clicks a button under it (never "Fire": that has a button of its own).
  void walkStick(float ahead, float side) {
    stickAhead_ = ahead;
    stickSide_ = side;
  }
  void look(float dx, float dy) {
    lookX_ += dx;
    lookY_ += dy;
  }
  void tap(World& w, float x, float y, const std::vector<UiButton>& uiButtons, const std::vector<GuiDraw>& gui,
           std::vector<nlohmann::json>& out) {
    clickButton(w, x, y, uiButtons, gui, out);
  }

 private:
  void click(World& w, float x, float y, const std::vector<UiButton>& uiButtons, const std::vector<GuiDraw>& gui,
             std::vector<nlohmann::json>& out);
  bool clickButton(World& w, float x, float y, const std::vector<UiButton>& uiButtons, const std::vector<GuiDraw>& gui,
                   std::vector<nlohmann::json>& out);
  bool locked(const World& w) const;
  bool fireHeld_ = false;
  bool cursorLocked_ = false, touched_ = false;
  std::optional<SDL_FingerID> useFinger_;  // the finger holding the on-screen "Use" button
  float lookX_ = 0, lookY_ = 0;
  float stickAhead_ = 0, stickSide_ = 0;
};

}  // namespace mk::viewer
