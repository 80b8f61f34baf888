#include "host/recording_gui.h"

namespace mk {

namespace {
nlohmann::json colourJson(Color c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

void RecordingGui::beginPass() {
  draws_ = nlohmann::json::array();
  color_ = Color{};
}

bool RecordingGui::button(Rect r, std::string_view text, const TextStyle* style) {
  draw("button", r, text, style);
  return input_.takeClick(r);
}

nlohmann::json RecordingGui::drawn(const char* kind, Rect r) const {
  nlohmann::json d = {{"kind", kind}, {"rect", {r.x, r.y, r.w, r.h}}};
  if (color_ != Color{}) d["color"] = colourJson(color_);
  return d;
}

void RecordingGui::texture(Rect r, const Picture& picture) {
  nlohmann::json d = drawn("texture", r);
  d["picture"] = picture.name;
  draws_.push_back(std::move(d));
}

void RecordingGui::draw(const char* kind, Rect r, std::string_view text, const TextStyle* style) {
  nlohmann::json d = drawn(kind, r);
  d["text"] = text;
  // What a reader of the trace needs to tell two styles apart; the font file is an asset name.
  if (style) d["style"] = {{"fontSize", style->fontSize}, {"alignment", style->alignment}, {"color", colourJson(style->color)}};
  draws_.push_back(std::move(d));
}

}  // namespace mk
