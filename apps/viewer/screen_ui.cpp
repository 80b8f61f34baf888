/*
 * Draws the 2D layer over the scene into ImGui draw lists: immediate GUI calls, the world's
 * buttons, texts and images, labels over objects, and timed captions. The entry points share the
 * text, picture and button helpers, and picture gets its textures from the Pictures cache, which
 * loads a file the first time it is named. drawRetained also returns the rectangles of the buttons
 * it drew, so that the caller can match them with input. Coordinates are pixels with y down.
 */
#include "viewer/screen_ui.h"

#include "host/level/scene.h"
#include "host/frame/world.h"
#include "platform/ui.h"
#include "viewer/looks.h"
#include "viewer/media.h"
#include "viewer/scene_view.h"

#include <GL/gl.h>
#include <fmt/format.h>
#include <glm/glm.hpp>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <iostream>
#include <set>

namespace mk::viewer {

namespace {

ImU32 rgba(Color c, Color tint = {}) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a));
}

constexpr float kDefaultSize = 16;

}  // namespace

// Needs the OpenGL context still current. Entries of 0 stand for pictures that could not be loaded
// and own nothing.
Pictures::~Pictures() {
  for (auto& [name, tex] : textures_)
    if (tex) glDeleteTextures(1, &tex);
}

// Returns 0 when there is no picture to show. That result is cached too, so a bad file is neither
// read nor warned about again each frame; a file that turns up later is not noticed by this cache.
unsigned Pictures::texture(const std::string& name) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  unsigned tex = 0;
  const std::filesystem::path file = assets_ / name;
  // Only files inside the game's assets folder.
  std::optional<Picture> picture;
  if (!name.empty()) {
    std::string why = "is outside the game's assets folder";
    const bool inside = insideFolder(assets_, file);
    if (inside)
      if (auto bytes = readMediaFile(file, why)) picture = decodePng(*bytes, why);
    // Once a picture, when there is a file to speak of: the placeholder names it from then on.
    std::error_code ec;
    // A missing file inside the folder is passed over silently, while a path outside it is
    // reported whether or not it exists.
    if (!picture && (!inside || std::filesystem::exists(file, ec)))
      std::cerr << fmt::format("play: warning: picture {}: {}; a placeholder stands in for it\n", file.string(), why);
  }
  if (picture) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter expects mipmaps, and only level 0 is uploaded, so without this
    // the texture would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture->rgba.data());
  }
  textures_[name] = tex;
  return tex;
}

// The font is kept as a plain pointer and used for measuring and drawing, so it must outlive this
// object.
ScreenUi::ScreenUi(std::filesystem::path assets, ImFont* font) : pictures_(std::move(assets)), font_(font) {}

// Places the text's measured block in the rect. Left and upper need no case, being the starting
// values. In a rect at x = 100 and 200 wide, a text 80 wide starts at 160 when centred and at 220
// when right-aligned. Only wrapped text is clipped to the rect; a single line may run past it.
void ScreenUi::text(ImDrawList& dl, Rect r, const std::string& s, float size, Color color, const std::string& alignment, bool wrap) {
  if (s.empty()) return;
  const float width = wrap && r.w > 0 ? r.w : 0;  // 0: no wrapping
  const ImVec2 extent = font_->CalcTextSizeA(size, FLT_MAX, width, s.c_str());
  float x = r.x, y = r.y;
  // "UpperLeft" ... "LowerRight": the row first, then the column.
  if (alignment.find("Center") != std::string::npos) x = r.x + (r.w - extent.x) / 2;
  if (alignment.find("Right") != std::string::npos) x = r.x + r.w - extent.x;
  // rfind with position 0 tests for a prefix, so the row is read from the front of the name alone.
  if (alignment.rfind("Middle", 0) == 0) y = r.y + (r.h - extent.y) / 2;
  if (alignment.rfind("Lower", 0) == 0) y = r.y + r.h - extent.y;
  if (!wrap) {
    dl.AddText(font_, size, ImVec2(x, y), rgba(color), s.c_str());
    return;
  }
  dl.PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), true);
  dl.AddText(font_, size, ImVec2(x, y), rgba(color), s.c_str(), nullptr, width);
  dl.PopClipRect();
}

void ScreenUi::picture(ImDrawList& dl, Rect r, const std::string& name, Color tint) {
  const ImVec2 a(r.x, r.y), b(r.x + r.w, r.y + r.h);
  if (const unsigned tex = pictures_.texture(name)) {
    dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(tex)), a, b, ImVec2(0, 0), ImVec2(1, 1), rgba({}, tint));
    return;
  }
  // No file: a placeholder that names the picture.
  dl.AddRectFilled(a, b, rgba({0.55f, 0.3f, 0.6f, 0.55f}, tint));
  dl.AddRect(a, b, rgba({0.9f, 0.7f, 1, 0.9f}, tint), 0, 0, 2);
  text(dl, r, name.empty() ? "(no picture)" : name, kDefaultSize, Color{1, 1, 1, tint.a}, "MiddleCenter");
}

void ScreenUi::button(ImDrawList& dl, Rect r, const std::string& label, float size, Color textColor, Color tint) {
  const ImVec2 a(r.x, r.y), b(r.x + r.w, r.y + r.h);
  dl.AddRectFilled(a, b, rgba({0.18f, 0.36f, 0.62f, 0.95f}, tint), 4);
  dl.AddRect(a, b, rgba({0.75f, 0.85f, 1, 1}, tint), 4, 0, 2);
  // The tint is applied to the text here, so callers pass the text colour without it.
  text(dl, r, label, size, Color{textColor.r * tint.r, textColor.g * tint.g, textColor.b * tint.b, textColor.a * tint.a},
       "MiddleCenter");
}

// Draws in list order, so later entries cover earlier ones. A texture takes only its tint; the
// other kinds take size, colour and alignment from the style when there is one.
void ScreenUi::drawGui(ImDrawList& dl, const std::vector<GuiDraw>& draws) {
  for (const GuiDraw& d : draws) {
    const Rect r = d.rect;
    const Color tint = d.tint;
    if (d.kind == GuiDraw::Kind::Texture) {
      picture(dl, r, d.text, tint);
      continue;
    }
    const bool styled = d.styled;
    const float size = styled && d.fontSize > 0 ? static_cast<float>(d.fontSize) : kDefaultSize;
    const Color given = styled ? d.styleColor : Color{};
    const Color textColor{given.r * tint.r, given.g * tint.g, given.b * tint.b, given.a * tint.a};
    if (d.kind == GuiDraw::Kind::Button) {
      // Passes given and not textColor, since button multiplies by the tint itself: a tint of 0.5
      // applied twice would darken the label to 0.25.
      button(dl, r, d.text, size, styled ? given : Color{}, tint);
    } else if (d.kind == GuiDraw::Kind::Box) {
      dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), rgba({0.1f, 0.1f, 0.12f, 0.6f}, tint), 3);
      text(dl, r, d.text, size, styled ? textColor : tint, styled ? d.alignment : "UpperCenter", !styled);
    } else {
      // The GUI's own label style wraps; a style the game makes has no word wrap (TriggerBox2's
      // subtitle: a line longer than its box stays one line, centred on the box).
      text(dl, r, d.text, size, styled ? textColor : tint, styled ? d.alignment : "UpperLeft", !styled);
    }
  }
}

// Finds the object whose text a button shows: the button itself, else the first direct child that
// is switched on, has a text and has no rect in its look. A child with its own rect is laid out as
// a separate text. Null when there is none.
SceneObject* captionOf(SceneObject& button, const Looks& looks, std::string_view scene) {
  if (button.get<Text>()) return &button;
  // Its own active flag: under an inactive panel the label is still the one the button shows.
  for (SceneObject* c : button.children())
    if (c->activeSelf() && c->get<Text>() && !looks.of(scene, c->id()).rect) return c;
  return nullptr;
}

// Objects without a rect are stacked as rows at the top left, 30 pixels apart: the first at y =
// 10, the next at 40. Parents have to be visited before their children, as a caption is recognised
// by its button having been met first.
std::vector<UiButton> ScreenUi::drawRetained(ImDrawList& dl, World& world, const Looks& looks, int width) {
  std::vector<UiButton> buttons;
  const std::string scene = world.activeSceneName();
  float hudY = 10;
  const float hudX = 10, line = 30, hudW = std::min(320.0f, static_cast<float>(width) / 3);
  std::set<const SceneObject*> labels;  // texts already drawn on their parent's button
  const Looks::InScene looksHere = looks.in(scene);
  forEachActiveInTrees(world.roots(), [&](SceneObject& object) {
    SceneObject* o = &object;
    auto* b = o->get<Button>();
    auto* t = o->get<Text>();
    if (b)
      if (SceneObject* c = captionOf(*o, looks, scene); c && c != o) {
        // Noted before the hidden test below, so that a hidden button does not leave its caption
        // behind as a loose text. A caption that is the button itself is not noted.
        labels.insert(c);
        t = c->get<Text>();
      }
    if (labels.count(o) && !b) return;
    auto* img = o->get<Image>();
    const Look& look = looksHere.of(o->id());
    if (look.hidden) return;
    // A coloured rect of its own: a panel's backdrop, or the dimming over the world behind it.
    if (!t && !b && !(img && img->enabled)) {
      // Corners are squared once the area passes half the width squared. At 1280 wide the limit is
      // 819200 pixels, which a full 1280 by 720 backdrop, at 921600, exceeds; smaller panels get
      // rounded corners.
      if (look.rect && look.color)
        dl.AddRectFilled(ImVec2(look.rect->x, look.rect->y), ImVec2(look.rect->x + look.rect->w, look.rect->y + look.rect->h),
                         rgba(*look.color), look.rect->w * look.rect->h > 0.5f * width * width ? 0 : 8);
      return;
    }
    Rect r;
    if (look.rect) {
      r = *look.rect;
    } else {
      r = {hudX, hudY, hudW, line - 4};
      hudY += line;
    }
    // The look's colour tints a picture or a button and colours a text.
    const Color colour = look.color ? *look.color : Color{};
    if (img && img->enabled) picture(dl, r, img->picture.name, colour);
    if (b) {
      // A rect 100 high gives a size of 35; one 40 high would give 14 and is raised to 16, and
      // from about 137 up the size stays at 48.
      const float size = look.rect ? std::clamp(r.h * 0.35f, kDefaultSize, 48.0f) : kDefaultSize + 2;
      // A button without a caption shows its object's id. One that is not interactable turns grey
      // whatever its look says, yet is still listed in the result.
      button(dl, r, t ? t->text() : o->id(), size, {}, b->interactable ? colour : Color{0.6f, 0.6f, 0.6f, 0.8f});
      buttons.push_back({r, o->id()});
    } else if (t) {
      if (!look.rect) dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), rgba({0, 0, 0, 0.35f}), 3);
      // Laid out by a rect, a text takes the size its rect gives it.
      const float size = look.rect ? std::clamp(r.h * 0.5f, kDefaultSize, 72.0f) : kDefaultSize + 2;
      const Rect inner{r.x + 4, r.y, r.w - 8, r.h};
      // Over the world a text needs its shadow to be read.
      if (look.rect)
        text(dl, Rect{inner.x + 2, inner.y + 2, inner.w, inner.h}, t->text(), size, {0, 0, 0, 0.75f * colour.a}, "MiddleCenter");
      text(dl, inner, t->text(), size, colour, look.rect ? "MiddleCenter" : "MiddleLeft");
    }
  });
  return buttons;
}

// Labels on the screen are drawn at once over their points; the others are collected and then
// shown as arrows at the edge. This order lets the edge labels move out of the way of those
// already placed.
void ScreenUi::drawLabels(ImDrawList& dl, const SceneDraws& d, int width, int height) {
  const float W = static_cast<float>(width), H = static_cast<float>(height), margin = 60, size = 26;
  const glm::mat4 clip = d.projection * d.view;
  struct Away {
    float distance;
    glm::vec2 toward;  // on the screen, from its centre (y down)
    const std::string* text;
  };
  std::vector<Away> away;
  std::vector<std::pair<ImVec2, ImVec2>> placed;  // labels drawn so far: a later one that would cover one moves on
  auto pill = [&](ImVec2 centre, const std::string& s) {
    const ImVec2 e = font_->CalcTextSizeA(size, FLT_MAX, 0, s.c_str());
    ImVec2 a(centre.x - e.x / 2 - 10, centre.y - e.y / 2 - 4), b(centre.x + e.x / 2 + 10, centre.y + e.y / 2 + 4);
    // Labels move toward the middle of the screen. The direction stays the same for one label, so
    // it cannot bounce between two others and the loop ends once it is past them.
    const float step = b.y - a.y + 4, dir = centre.y > H / 2 ? -1.0f : 1.0f;
    for (bool moved = true; moved;) {
      moved = false;
      for (auto& [pa, pb] : placed)
        if (a.x < pb.x && pa.x < b.x && a.y < pb.y && pa.y < b.y) {
          a.y += dir * step;
          b.y += dir * step;
          moved = true;
        }
    }
    placed.push_back({a, b});
    dl.AddRectFilled(a, b, rgba({0.05f, 0.05f, 0.07f, 0.7f}), 6);
    dl.AddText(font_, size, ImVec2(a.x + 10, a.y + 4), rgba({1, 0.95f, 0.7f, 1}), s.c_str());
    return b.y - a.y;
  };
  for (const auto& l : d.labels) {
    const float distance = glm::length(l.at - d.eye);
    const std::string s = fmt::format("{}  {:.0f} m", l.text, distance);
    const glm::vec4 c = clip * glm::vec4(l.at, 1);
    // From clip space to pixels, y flipped: on 1280 by 720, a point at (0.5, 0.5) after the
    // division lands at (960, 180). Points with w of 0 or less are behind the eye and would come
    // out mirrored, so they are not divided.
    const glm::vec2 p = c.w > 0 ? glm::vec2((c.x / c.w * 0.5f + 0.5f) * W, (0.5f - c.y / c.w * 0.5f) * H) : glm::vec2(0);
    if (c.w > 0.1f && p.x >= margin && p.x <= W - margin && p.y >= margin && p.y <= H - margin) {
      const float h = pill(ImVec2(p.x, p.y - 30), s);
      dl.AddTriangleFilled(ImVec2(p.x - 9, p.y - 30 + h / 2), ImVec2(p.x + 9, p.y - 30 + h / 2), ImVec2(p.x, p.y - 14),
                           rgba({0.05f, 0.05f, 0.07f, 0.7f}));
      continue;
    }
    // Off the screen or behind: the way to turn, from the camera's own axes.
    const glm::vec4 v = d.view * glm::vec4(l.at, 1);
    glm::vec2 toward(v.x, -v.y);
    if (v.z > 0) toward.y = 0;  // behind: turn left or right
    // A point straight behind gives no direction, and normalizing zero would give NaN, so it
    // points right.
    if (glm::length(toward) < 1e-4f) toward = {1, 0};
    away.push_back({distance, glm::normalize(toward), &l.text});
  }
  // The three nearest are pointed at; more would crowd the edges.
  std::sort(away.begin(), away.end(), [](const Away& a, const Away& b) { return a.distance < b.distance; });
  if (away.size() > 3) away.resize(3);
  const glm::vec2 mid(W / 2, H / 2), half(W / 2 - margin, H / 2 - margin);
  for (const Away& a : away) {
    // How far the arrow can go from the centre before it meets the margin on either axis; a zero
    // component never limits it. On 1280 by 720, half is (580, 300), so toward (0.8, 0.6) gives
    // min(725, 500) = 500 and a tip at (1040, 660).
    const float t =
        std::min(a.toward.x != 0 ? half.x / std::abs(a.toward.x) : 1e9f, a.toward.y != 0 ? half.y / std::abs(a.toward.y) : 1e9f);
    const glm::vec2 tip = mid + a.toward * t, n(-a.toward.y, a.toward.x);
    const glm::vec2 base = tip - a.toward * 34.0f;
    dl.AddTriangleFilled(ImVec2(tip.x, tip.y), ImVec2(base.x + n.x * 18, base.y + n.y * 18),
                         ImVec2(base.x - n.x * 18, base.y - n.y * 18), rgba({1, 0.85f, 0.25f, 0.95f}));
    const std::string s = fmt::format("{}  {:.0f} m", *a.text, a.distance);
    const ImVec2 e = font_->CalcTextSizeA(size, FLT_MAX, 0, s.c_str());
    // Steps back from the arrow by the text's half size along its direction plus 20, so that the
    // label sits inward of the arrow. The clamps below then keep its padding of 10 and 4 pixels on
    // the screen, with 4 to spare.
    glm::vec2 at = base - a.toward * (std::abs(a.toward.x) * e.x / 2 + std::abs(a.toward.y) * e.y / 2 + 20);
    at.x = std::clamp(at.x, e.x / 2 + 14, W - e.x / 2 - 14);
    at.y = std::clamp(at.y, e.y / 2 + 8, H - e.y / 2 - 8);
    pill(ImVec2(at.x, at.y), s);
  }
}

// A line stays for 3 seconds from now, which must come from the same clock as in drawCaptions.
// Beyond 8 lines the oldest is dropped early.
void ScreenUi::caption(std::string line, double now) {
  captions_.emplace_back(now + 3.0, std::move(line));
  if (captions_.size() > 8) captions_.erase(captions_.begin());
}

void ScreenUi::drawCaptions(ImDrawList& dl, double now, int height) {
  // Expired lines go first, because the count sets where the stack starts: with 3 left on a height
  // of 720 it starts at 620, and the newest line is at the bottom, at 680.
  std::erase_if(captions_, [&](auto& c) { return c.first < now; });
  float y = static_cast<float>(height) - 30.0f * static_cast<float>(captions_.size()) - 10;
  for (auto& [until, s] : captions_) {
    const ImVec2 extent = font_->CalcTextSizeA(kDefaultSize, FLT_MAX, 0, s.c_str());
    dl.AddRectFilled(ImVec2(10, y), ImVec2(22 + extent.x, y + 26), rgba({0, 0, 0, 0.6f}), 3);
    dl.AddText(font_, kDefaultSize, ImVec2(16, y + 5), rgba({1, 1, 0.85f, 1}), s.c_str());
    y += 30;
  }
}

}  // namespace mk::viewer
