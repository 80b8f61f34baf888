#pragma once
// The page's on-screen controls for a touch screen (page.js draws them): a stick that walks, a drag
// that looks, a tap on the game's buttons, and the game's own virtual buttons "Use" and "Fire".
// The page calls the mk_touch_* functions as fingers move; the session takes what they hold once a
// frame, as the keyboard's and mouse's input, through the same steps.
#include "viewer/input.h"
#include "viewer/screen_ui.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace mk {
class World;
}

namespace mk::web {

// What the fingers did since the last frame, as steps appended to `out` and as the stick's walk
// given to `input`; the screen is `width` x `height` game pixels.
void takeTouch(World& w, viewer::PlayerInput& input, const std::vector<viewer::UiButton>& uiButtons, int width, int height,
               std::vector<nlohmann::json>& out);

}  // namespace mk::web
