#pragma once
// The GUI of the GUI pass: records what each pass draws and delivers a click to the first button under it.
#include "host/input.h"
#include "platform/gui.h"

#include <nlohmann/json.hpp>

namespace mk {

class RecordingGui final : public Gui {
 public:
  RecordingGui(VirtualInput& input, int width, int height) : input_(input), width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void label(Rect r, std::string_view text, const TextStyle* style) override { draw("label", r, text, style); }
  void box(Rect r, std::string_view text, const TextStyle* style) override { draw("box", r, text, style); }
  bool button(Rect r, std::string_view text, const TextStyle* style) override;
  void texture(Rect r, const Picture& picture) override;
  Color color() const override { return color_; }
  void setColor(Color c) override { color_ = c; }

  void beginPass();
  const nlohmann::json& draws() const { return draws_; }

 private:
  void draw(const char* kind, Rect r, std::string_view text, const TextStyle* style);
  nlohmann::json drawn(const char* kind, Rect r) const;  // with the tint, when there is one

  VirtualInput& input_;
  int width_, height_;
  nlohmann::json draws_ = nlohmann::json::array();
  Color color_;
};

}  // namespace mk
