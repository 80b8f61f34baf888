#include "viewer/screen_ui.h"

#include "host/scene.h"
#include "host/world.h"
#include "platform/ui.h"
#include "viewer/looks.h"

#include <GL/gl.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <set>

namespace mk::viewer {

namespace {

ImU32 rgba(Color c, Color tint = {}) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a));
}

constexpr float kDefaultSize = 16;

}  // namespace

Pictures::~Pictures() {
  for (auto& [name, tex] : textures_)
    if (tex) glDeleteTextures(1, &tex);
}

unsigned Pictures::texture(const std::string& name) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  unsigned tex = 0;
  const std::filesystem::path file = assets_ / name;
  // Only files inside the game's assets folder.
  const auto rel = std::filesystem::weakly_canonical(file).lexically_relative(std::filesystem::weakly_canonical(assets_));
  int w = 0, h = 0, n = 0;
  unsigned char* data = nullptr;
  if (!name.empty() && !rel.empty() && *rel.begin() != ".." && std::filesystem::is_regular_file(file))
    data = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (data) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    stbi_image_free(data);
  }
  textures_[name] = tex;
  return tex;
}

ScreenUi::ScreenUi(std::filesystem::path assets, ImFont* font) : pictures_(std::move(assets)), font_(font) {}

void ScreenUi::text(ImDrawList& dl, Rect r, const std::string& s, float size, Color color, const std::string& alignment) {
  if (s.empty()) return;
  const ImVec2 extent = font_->CalcTextSizeA(size, FLT_MAX, r.w > 0 ? r.w : 0, s.c_str());
  float x = r.x, y = r.y;
  // "UpperLeft" ... "LowerRight": the row first, then the column.
  if (alignment.find("Center") != std::string::npos) x = r.x + (r.w - extent.x) / 2;
  if (alignment.find("Right") != std::string::npos) x = r.x + r.w - extent.x;
  if (alignment.rfind("Middle", 0) == 0) y = r.y + (r.h - extent.y) / 2;
  if (alignment.rfind("Lower", 0) == 0) y = r.y + r.h - extent.y;
  dl.PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), true);
  dl.AddText(font_, size, ImVec2(x, y), rgba(color), s.c_str(), nullptr, r.w > 0 ? r.w : 0);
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
  text(dl, r, label, size, Color{textColor.r * tint.r, textColor.g * tint.g, textColor.b * tint.b, textColor.a * tint.a},
       "MiddleCenter");
}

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
      button(dl, r, d.text, size, styled ? given : Color{}, tint);
    } else if (d.kind == GuiDraw::Kind::Box) {
      dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), rgba({0.1f, 0.1f, 0.12f, 0.6f}, tint), 3);
      text(dl, r, d.text, size, styled ? textColor : tint, styled ? d.alignment : "UpperCenter");
    } else {
      text(dl, r, d.text, size, styled ? textColor : tint, styled ? d.alignment : "UpperLeft");
    }
  }
}

std::vector<UiButton> ScreenUi::drawRetained(ImDrawList& dl, World& world, const Looks& looks, int width) {
  std::vector<UiButton> buttons;
  const std::string scene = world.activeSceneName();
  float hudY = 10;
  const float hudX = 10, line = 30, hudW = std::min(320.0f, static_cast<float>(width) / 3);
  std::set<const SceneObject*> labels;  // texts already drawn on their parent's button
  forEachActiveInTrees(world.roots(), [&](SceneObject& object) {
    SceneObject* o = &object;
    auto* b = o->get<Button>();
    auto* t = o->get<Text>();
    // A button's label may be the text of a child without a rect of its own: drawn on the button.
    SceneObject* labelChild = nullptr;
    if (b && !t)
      for (SceneObject* c : o->children())
        if (c->active() && c->get<Text>() && !looks.of(scene, c->id()).rect) {
          labelChild = c;
          t = c->get<Text>();
          break;
        }
    if (labelChild) labels.insert(labelChild);
    if (labels.count(o) && !o->get<Button>()) return;
    auto* img = o->get<Image>();
    if (!t && !b && !(img && img->enabled)) return;
    const Look& look = looks.of(scene, o->id());
    if (look.hidden) return;
    Rect r;
    if (look.rect) {
      r = *look.rect;
    } else {
      r = {hudX, hudY, hudW, line - 4};
      hudY += line;
    }
    if (img && img->enabled) picture(dl, r, img->picture.name, {});
    if (b) {
      const float size = look.rect ? std::clamp(r.h * 0.35f, kDefaultSize, 48.0f) : kDefaultSize + 2;
      button(dl, r, t ? t->text() : o->id(), size, {}, b->interactable ? Color{} : Color{0.6f, 0.6f, 0.6f, 0.8f});
      buttons.push_back({r, o->id()});
    } else if (t) {
      if (!look.rect) dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), rgba({0, 0, 0, 0.35f}), 3);
      // Laid out by a rect, a text takes the size its rect gives it.
      const float size = look.rect ? std::clamp(r.h * 0.5f, kDefaultSize, 72.0f) : kDefaultSize + 2;
      text(dl, Rect{r.x + 4, r.y, r.w - 8, r.h}, t->text(), size, {}, look.rect ? "MiddleCenter" : "MiddleLeft");
    }
  });
  return buttons;
}

void ScreenUi::caption(std::string line, double now) {
  captions_.emplace_back(now + 3.0, std::move(line));
  if (captions_.size() > 8) captions_.erase(captions_.begin());
}

void ScreenUi::drawCaptions(ImDrawList& dl, double now, int height) {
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
