#include "viewer/input.h"

#include "host/player/walking.h"
#include "host/frame/world.h"
#include "platform/player.h"
#include "viewer/player_marks.h"

#include <algorithm>
#include <cmath>

namespace mk::viewer {

using nlohmann::json;

namespace {
constexpr float kWalkSpeed = 4;         // units per real second
constexpr float kMouseDegrees = 0.15f;  // per pixel of mouse motion
}  // namespace

bool PlayerInput::locked(const World& w) const { return cursorLocked_ || w.cursorLock() == CursorLock::Locked; }

void PlayerInput::touch(bool down, SDL_FingerID finger, float x, float y, int width, int height, std::vector<json>& out) {
  touched_ = true;
  if (down && !useFinger_ && touchUseButton(width, height).contains(x, y)) {
    useFinger_ = finger;
    out.push_back({{"hold", "Use"}});
  } else if (!down && useFinger_ == finger) {
    useFinger_.reset();
    out.push_back({{"release", "Use"}});
  }
}

void PlayerInput::event(const SDL_Event& e, World& w, const std::vector<UiButton>& uiButtons, const std::vector<GuiDraw>& gui,
                        const ToScreen& toScreen, std::vector<json>& out) {
  if (e.type == SDL_KEYDOWN && !e.key.repeat) {
    const SDL_Keycode k = e.key.keysym.sym;
    if (k == SDLK_ESCAPE) out.push_back({{"press", "Escape"}});
    if (k == SDLK_TAB) out.push_back({{"press", "Tab"}});
    if (k == SDLK_e) out.push_back({{"hold", "Use"}});
  }
  if (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_e) out.push_back({{"release", "Use"}});
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
    float x = 0, y = 0;
    toScreen(e.button.x, e.button.y, x, y);
    // The mouse's own copy of a touch on the "Use" button is no click.
    if (e.button.which == SDL_TOUCH_MOUSEID && touchUseButton(w.options().screenWidth, w.options().screenHeight).contains(x, y))
      return;
    click(w, x, y, uiButtons, gui, out);
  }
  if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && fireHeld_) {
    fireHeld_ = false;
    out.push_back({{"release", "Fire"}});
  }
  // A locked cursor looks with every motion; a free one while the right button is down.
  if (e.type == SDL_MOUSEMOTION && e.motion.which != SDL_TOUCH_MOUSEID && (locked(w) || (e.motion.state & SDL_BUTTON_RMASK))) {
    lookX_ += static_cast<float>(e.motion.xrel);
    lookY_ += static_cast<float>(e.motion.yrel);
  }
}

// A click lands on a retained button, else on a button of the last GUI pass, else it is "Fire".
void PlayerInput::click(World& w, float x, float y, const std::vector<UiButton>& uiButtons, const std::vector<GuiDraw>& gui,
                        std::vector<json>& out) {
  if (clickButton(w, x, y, uiButtons, gui, out)) return;
  fireHeld_ = true;
  out.push_back({{"hold", "Fire"}});
}

bool PlayerInput::clickButton(World& w, float x, float y, const std::vector<UiButton>& uiButtons, const std::vector<GuiDraw>& gui,
                              std::vector<json>& out) {
  if (locked(w)) return false;
  for (auto it = uiButtons.rbegin(); it != uiButtons.rend(); ++it)
    if (it->rect.contains(x, y)) {
      out.push_back({{"clickUI", it->id}});
      return true;
    }
  for (const GuiDraw& d : gui)
    if (d.kind == GuiDraw::Kind::Button && d.rect.contains(x, y)) {
      out.push_back({{"clickAt", {x, y}}});
      return true;
    }
  return false;
}

void PlayerInput::frame(World& w, const Uint8* keys, int fps, std::vector<json>& out) {
  SceneObject* cam = w.mainCamera();
  const float dx = std::exchange(lookX_, 0.0f), dy = std::exchange(lookY_, 0.0f);
  if (!cam) return;
  Vec3 f = cam->forward();
  if (dx != 0 || dy != 0) {
    float yaw = glm::degrees(std::atan2(f.x, f.z)), pitch = glm::degrees(-std::asin(std::clamp(f.y, -1.0f, 1.0f)));
    yaw += dx * kMouseDegrees;
    pitch = std::clamp(pitch + dy * kMouseDegrees, -85.0f, 85.0f);
    f = eulerDegrees({pitch, yaw, 0}) * Vec3{0, 0, 1};
    const Vec3 at = cam->position() + f * 10.0f;
    out.push_back({{"look", cam->id()}, {"toward", {at.x, at.y, at.z}}});
  }
  float ahead = static_cast<float>(keys[SDL_SCANCODE_W]) - static_cast<float>(keys[SDL_SCANCODE_S]);
  float side = static_cast<float>(keys[SDL_SCANCODE_D]) - static_cast<float>(keys[SDL_SCANCODE_A]);
  // The keys walk at full speed; a stick, when no key does, as far as it is pushed.
  float pushed = 1;
  if (ahead == 0 && side == 0) {
    ahead = stickAhead_;
    side = stickSide_;
    pushed = std::min(1.0f, std::hypot(ahead, side));
  }
  if (ahead == 0 && side == 0) return;
  // Along the heading the camera will have: the look above applies in the same frame.
  f.y = 0;
  if (glm::length(f) < 1e-4f) return;
  f = glm::normalize(f);
  const Vec3 right{f.z, 0, -f.x};
  SceneObject* player = findPlayerObject(w);
  if (!player) player = cam;
  // On the game clock, as every walker: nothing moves while the game is paused.
  const Vec3 move = glm::normalize(f * ahead + right * side) *
                    (kWalkSpeed * pushed * static_cast<float>(w.timeScale()) / static_cast<float>(fps));
  const Vec3 to = walkStep(w, *player, {move.x, 0, move.z}).to;
  // A heading along an axis leaves rounding noise on the other: that is no step. The frame's way as
  // a walk at the keys' speed, which the runner's feet take in this same frame: a session of keys
  // is recorded as the player's own walking.
  if (glm::length(to - player->position()) > 1e-5f)
    out.push_back({{"walk", player->id()}, {"to", {to.x, to.y, to.z}}, {"speed", kWalkSpeed}});
}

}  // namespace mk::viewer
