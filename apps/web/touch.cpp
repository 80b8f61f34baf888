#include "web/touch.h"

#include "host/frame/world.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace mk::web {

namespace {

struct Fingers {
  float ahead = 0, side = 0;                          // the stick, each from -1 to 1
  float lookX = 0, lookY = 0;                         // the drags since the last frame, in mouse pixels
  std::vector<std::pair<float, float>> taps;          // where, as parts of the screen's width and height
  std::vector<std::pair<std::string, bool>> buttons;  // "Use" or "Fire", down or up, in order
};
Fingers fingers;

// The page is outside input: what it sends is bounded before the game sees it.
float bounded(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

}  // namespace

void takeTouch(World& w, viewer::PlayerInput& input, const std::vector<viewer::UiButton>& uiButtons, int width, int height,
               std::vector<nlohmann::json>& out) {
  Fingers f = std::exchange(fingers, {});
  fingers.ahead = f.ahead;  // the stick stays where it is held
  fingers.side = f.side;
  for (auto [x, y] : f.taps)
    input.tap(w, x * static_cast<float>(width), y * static_cast<float>(height), uiButtons, w.lastGuiPass(), out);
  for (auto& [name, down] : f.buttons) out.push_back({{down ? "hold" : "release", name}});
  input.walkStick(f.ahead, f.side);
  input.look(f.lookX, f.lookY);
}

}  // namespace mk::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void mk_touch_walk(float ahead, float side) {
  mk::web::fingers.ahead = mk::web::bounded(ahead, -1, 1);
  mk::web::fingers.side = mk::web::bounded(side, -1, 1);
}

EMSCRIPTEN_KEEPALIVE void mk_touch_look(float dx, float dy) {
  mk::web::fingers.lookX = mk::web::bounded(mk::web::fingers.lookX + dx, -1e4f, 1e4f);
  mk::web::fingers.lookY = mk::web::bounded(mk::web::fingers.lookY + dy, -1e4f, 1e4f);
}

EMSCRIPTEN_KEEPALIVE void mk_touch_tap(float x, float y) {
  if (std::isfinite(x) && std::isfinite(y) && x >= 0 && x <= 1 && y >= 0 && y <= 1 && mk::web::fingers.taps.size() < 16)
    mk::web::fingers.taps.emplace_back(x, y);
}

// 0 is "Use", 1 is "Fire": the game's two virtual buttons, and nothing else.
EMSCRIPTEN_KEEPALIVE void mk_touch_button(int which, int down) {
  if ((which == 0 || which == 1) && mk::web::fingers.buttons.size() < 16)
    mk::web::fingers.buttons.emplace_back(which == 0 ? "Use" : "Fire", down != 0);
}
}
