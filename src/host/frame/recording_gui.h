#pragma once
// The GUI of the GUI pass: records what each pass draws and delivers a click to the first button under it.
#include "host/frame/frame_events.h"
#include "host/frame/input.h"
#include "platform/gui.h"

#include <string>
#include <vector>

namespace mk {

class RecordingGui final : public Gui {
 public:
  RecordingGui(VirtualInput& input, int width, int height) : input_(input), width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void label(Rect r, std::string_view text, const TextStyle* style) override { draw(GuiDraw::Kind::Label, r, text, style); }
  void box(Rect r, std::string_view text, const TextStyle* style) override { draw(GuiDraw::Kind::Box, r, text, style); }
  bool button(Rect r, std::string_view text, const TextStyle* style) override;
  void texture(Rect r, const Picture& picture) override;
  Color color() const override { return color_; }
  void setColor(Color c) override { color_ = c; }

  void beginPass();
  // Takes the last pass's draw list when it drew other than the one taken before; returns whether it did.
  bool takeChanged();
  // The draw list taken last: the last pass of the last frame that drew something new (none at first).
  const std::vector<GuiDraw>& taken() const { return taken_; }

 private:
  GuiDraw& next();
  void draw(GuiDraw::Kind kind, Rect r, std::string_view text, const TextStyle* style);

  VirtualInput& input_;
  int width_, height_;
  // The first `drawn_` are this pass's; the strings keep their room from pass to pass, so a pass
  // that draws what the one before drew allocates nothing.
  std::vector<GuiDraw> pass_;
  std::size_t drawn_ = 0;
  std::vector<GuiDraw> taken_;
  Color color_;
};

}  // namespace mk
