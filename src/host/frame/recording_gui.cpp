/*
 * Records the draws of a GUI pass into reused slots and answers buttons from the virtual input's
 * click. beginPass() starts again at the first slot, so after several passes takeChanged()
 * compares only the last one with the list taken before.
 */
#include "host/frame/recording_gui.h"

#include <algorithm>

namespace mk {

void RecordingGui::beginPass() {
  drawn_ = 0;
  color_ = Color{};
}

bool RecordingGui::button(Rect r, std::string_view text, const TextStyle* style) {
  // Recorded whether or not it is clicked. The click is used up by the first button drawn under
  // it, so a later overlapping one returns false.
  draw(GuiDraw::Kind::Button, r, text, style);
  return input_.takeClick(r);
}

GuiDraw& RecordingGui::next() {
  // Growing may move the slots, so the returned reference holds only until the next draw.
  if (drawn_ == pass_.size()) pass_.emplace_back();
  GuiDraw& d = pass_[drawn_++];
  d.tint = color_;
  return d;
}

void RecordingGui::texture(Rect r, const Picture& picture) {
  GuiDraw& d = next();
  d.kind = GuiDraw::Kind::Texture;
  d.rect = r;
  d.text.assign(picture.name);
  // The slot may hold an earlier pass's styled draw; leftover values would make equal passes
  // compare as different.
  d.styled = false;
  d.fontSize = 0;
  d.alignment.clear();
  d.styleColor = Color{};
}

void RecordingGui::draw(GuiDraw::Kind kind, Rect r, std::string_view text, const TextStyle* style) {
  GuiDraw& d = next();
  d.kind = kind;
  d.rect = r;
  d.text.assign(text);
  d.styled = style != nullptr;
  // What a reader of the frame needs to tell two styles apart; the font file is an asset name.
  if (style) {
    d.fontSize = style->fontSize;
    d.alignment.assign(style->alignment);
    d.styleColor = style->color;
  } else {
    d.fontSize = 0;
    d.alignment.clear();
    d.styleColor = Color{};
  }
}

bool RecordingGui::takeChanged() {
  const auto drawn = pass_.begin() + static_cast<std::ptrdiff_t>(drawn_);
  // The comparison checks lengths too: after a pass of three draws, one with only the first two
  // counts as changed. Slots past drawn_ are left over and stay out of it.
  if (std::equal(taken_.begin(), taken_.end(), pass_.begin(), drawn)) return false;
  taken_.assign(pass_.begin(), drawn);
  return true;
}

}  // namespace mk
