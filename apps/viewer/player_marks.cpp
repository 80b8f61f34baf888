/*
 * Turns the frame's events into marks that last a set time, and draws them with the weapon and the
 * touch button. read stores the moment at which each mark ends, and draw compares it with `now`,
 * so both must be given the same clock. Marks therefore last equally long at any frame rate.
 */
#include "viewer/player_marks.h"

#include "host/frame/world.h"
#include "platform/weapon.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace mk::viewer {

namespace {
constexpr double kFlashSeconds = 0.06, kHitSeconds = 0.25;
ImU32 rgba(float r, float g, float b, float a) { return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a)); }
}  // namespace

// At 1920 x 1080 the side is 172.8 and the corner lies at about (1687, 752). draw takes its circle
// from this same rectangle, so what is shown moves with it.
Rect touchUseButton(int width, int height) {
  const float side = static_cast<float>(std::min(width, height)) * 0.16f;
  return {static_cast<float>(width) - side * 1.35f, static_cast<float>(height) - side * 1.9f, side, side};
}

bool holdsWeapon(World& world) {
  // The first weapon that passes is enough. One without a holder does not count as held.
  for (Component* c : world.scene().ordered())
    if (auto* w = dynamic_cast<Weapon*>(c); w && w->object().active())
      if (SceneObject* model = w->holder(); model && model->active()) return true;
  return false;
}

void PlayerMarks::read(const FrameEvents& events, double now) {
  for (const FrameEvent& e : events)
    if (const auto* shot = std::get_if<ShotFired>(&e)) {
      // A new shot restarts the flash's time instead of adding to it.
      flashUntil_ = now + kFlashSeconds;
      ++flashes_;
      // A shot that names no enemy leaves an earlier hit mark running.
      if (!shot->enemy.empty()) hitUntil_ = now + kHitSeconds;
    } else if (std::holds_alternative<SceneLoaded>(e)) {
      // Ends the marks of the scene before. Events are taken in order, so a shot after the load in
      // the same frame still shows.
      flashUntil_ = hitUntil_ = -1;
    }
}

void PlayerMarks::draw(ImDrawList& dl, ImFont* font, double now, int width, int height, bool holding, bool touch) const {
  // Lengths are written for a screen 1080 pixels high: `u` is 1 there and 0.5 at 540.
  const float W = static_cast<float>(width), H = static_cast<float>(height), u = H / 1080.0f;
  if (holding) {
    // The weapon low on the right, its muzzle toward the screen's centre.
    const ImVec2 grip(W * 0.70f, H), muzzle(W * 0.62f, H * 0.80f);
    dl.AddQuadFilled(ImVec2(grip.x - 70 * u, grip.y), ImVec2(muzzle.x - 22 * u, muzzle.y),
                     ImVec2(muzzle.x + 22 * u, muzzle.y - 6 * u), ImVec2(grip.x + 90 * u, grip.y), rgba(0.16f, 0.16f, 0.18f, 1));
    dl.AddQuadFilled(ImVec2(muzzle.x - 14 * u, muzzle.y + 2 * u), ImVec2(muzzle.x - 10 * u, muzzle.y - 30 * u),
                     ImVec2(muzzle.x + 12 * u, muzzle.y - 34 * u), ImVec2(muzzle.x + 16 * u, muzzle.y - 4 * u),
                     rgba(0.28f, 0.28f, 0.3f, 1));
    if (now < flashUntil_) {
      const ImVec2 c(muzzle.x + 1 * u, muzzle.y - 52 * u);
      // Eight spikes stand 0.785 apart, an eighth of a turn. Every second flash is turned by half
      // that, so its spikes fall between those of the last.
      const float turn = static_cast<float>(flashes_ % 2) * 0.39f;
      for (int i = 0; i < 8; ++i) {
        const float a = turn + static_cast<float>(i) * 0.785f, r = (i % 2 ? 38.0f : 70.0f) * u;
        dl.AddTriangleFilled(c, ImVec2(c.x + std::cos(a - 0.3f) * 18 * u, c.y + std::sin(a - 0.3f) * 18 * u),
                             ImVec2(c.x + std::cos(a) * r, c.y + std::sin(a) * r), rgba(1, 0.78f, 0.25f, 0.95f));
      }
      dl.AddCircleFilled(c, 22 * u, rgba(1, 0.97f, 0.8f, 1));
    }
  }
  if (now < hitUntil_) {
    // Four short strokes round the crosshair: the shot hit an enemy.
    const ImVec2 c(W / 2, H / 2);
    const float in = 14 * u, out = 34 * u;
    // The four pairs of signs give the diagonals, each from 14 to 34 units out along both axes,
    // which leaves the centre free.
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        dl.AddLine(ImVec2(c.x + sx * in, c.y + sy * in), ImVec2(c.x + sx * out, c.y + sy * out), rgba(1, 0.25f, 0.2f, 1), 5 * u);
  }
  if (touch) {
    const Rect r = touchUseButton(width, height);
    const ImVec2 c(r.x + r.w / 2, r.y + r.h / 2);
    dl.AddCircleFilled(c, r.w / 2, rgba(0.1f, 0.1f, 0.12f, 0.55f));
    dl.AddCircle(c, r.w / 2, rgba(1, 1, 1, 0.8f), 0, 4 * u);
    const float size = r.w * 0.3f;
    // No wrapping and a huge width limit measure the word as one line, to centre it in the circle.
    const ImVec2 e = font->CalcTextSizeA(size, 1e9f, 0, "Use");
    dl.AddText(font, size, ImVec2(c.x - e.x / 2, c.y - e.y / 2), rgba(1, 1, 1, 0.95f), "Use");
  }
}

}  // namespace mk::viewer
