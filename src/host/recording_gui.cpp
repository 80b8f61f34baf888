/*
 * Keeps a pass's draws as plain values in a reused buffer and builds JSON from them on demand.
 * beginPass must come before a pass, since it resets the count; the draw calls then fill entries
 * through next. Afterwards drewAsBefore compares that pass with the one last taken.
 */
#include "host/recording_gui.h"

#include <algorithm>

namespace mk {

namespace {
nlohmann::json colourJson(Color c) { return {c.r, c.g, c.b, c.a}; }
// Indexed by Kind, so the order must follow the enum.
constexpr const char* kKindNames[] = {"label", "box", "button", "texture"};
}  // namespace

void RecordingGui::beginPass() {
  drawn_ = 0;
  color_ = Color{};
}

bool RecordingGui::button(Rect r, std::string_view text, const TextStyle* style) {
  draw(Kind::Button, r, text, style);
  return input_.takeClick(r);
}

RecordingGui::Draw& RecordingGui::next() {
  // Grows only when a pass draws more than the buffer has held so far. A later growth can move the
  // entries, so callers fill theirs at once.
  if (drawn_ == pass_.size()) pass_.emplace_back();
  Draw& d = pass_[drawn_++];
  d.tint = color_;
  return d;
}

void RecordingGui::texture(Rect r, const Picture& picture) {
  Draw& d = next();
  d.kind = Kind::Texture;
  d.rect = r;
  d.text.assign(picture.name);
  d.styled = false;
}

void RecordingGui::draw(Kind kind, Rect r, std::string_view text, const TextStyle* style) {
  Draw& d = next();
  d.kind = kind;
  d.rect = r;
  d.text.assign(text);
  d.styled = style != nullptr;
  // What a reader of the trace needs to tell two styles apart; the font file is an asset name.
  if (style) {
    d.fontSize = style->fontSize;
    d.alignment.assign(style->alignment);
    d.styleColor = style->color;
  } else {
    // Entries are reused, so an old style must be cleared here or the comparison would find a
    // difference.
    d.fontSize = 0;
    d.alignment.clear();
    d.styleColor = Color{};
  }
}

nlohmann::json RecordingGui::drawsJson() const {
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < drawn_; ++i) {
    const Draw& d = pass_[i];
    const Rect& r = d.rect;
    nlohmann::json j = {{"kind", kKindNames[static_cast<int>(d.kind)]}, {"rect", {r.x, r.y, r.w, r.h}}};
    if (d.tint != Color{}) j["color"] = colourJson(d.tint);
    j[d.kind == Kind::Texture ? "picture" : "text"] = d.text;
    if (d.styled) j["style"] = {{"fontSize", d.fontSize}, {"alignment", d.alignment}, {"color", colourJson(d.styleColor)}};
    out.push_back(std::move(j));
  }
  return out;
}

bool RecordingGui::sameAsTaken() const {
  // pass_ may hold leftovers past drawn_, so the size is checked against the count.
  return taken_.size() == drawn_ && std::equal(taken_.begin(), taken_.end(), pass_.begin());
}

bool RecordingGui::drewAsBefore(const nlohmann::json& recorded) {
  if (taken_known_) return sameAsTaken();
  if (drawsJson() != recorded) return false;
  // A full match makes this pass the taken one, so later calls compare plain values and ignore
  // `recorded`.
  taken_.assign(pass_.begin(), pass_.begin() + static_cast<std::ptrdiff_t>(drawn_));
  taken_known_ = true;
  return true;
}

nlohmann::json RecordingGui::takeDraws() {
  taken_.assign(pass_.begin(), pass_.begin() + static_cast<std::ptrdiff_t>(drawn_));
  taken_known_ = true;
  return drawsJson();
}

}  // namespace mk
