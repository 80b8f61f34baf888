#pragma once
// The GUI of the GUI pass: records what each pass draws and delivers a click to the first button under it.
#include "host/input.h"
#include "platform/gui.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace mk {

class RecordingGui final : public Gui {
 public:
  RecordingGui(VirtualInput& input, int width, int height) : input_(input), width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void label(Rect r, std::string_view text, const TextStyle* style) override { draw(Kind::Label, r, text, style); }
  void box(Rect r, std::string_view text, const TextStyle* style) override { draw(Kind::Box, r, text, style); }
  bool button(Rect r, std::string_view text, const TextStyle* style) override;
  void texture(Rect r, const Picture& picture) override;
  Color color() const override { return color_; }
  void setColor(Color c) override { color_ = c; }

  void beginPass();
  // Whether the last pass drew what the last one taken drew. Until one is taken, `recorded` (the
  // draw list as the trace last wrote it) is compared in full.
  bool drewAsBefore(const nlohmann::json& recorded);
  // The last pass's draw list as the trace writes it; it is the one taken from now on.
  nlohmann::json takeDraws();

 private:
  enum class Kind { Label, Box, Button, Texture };
  // One draw as plain values: a pass that draws what the one before drew builds no JSON, and the
  // strings keep their room from pass to pass.
  struct Draw {
    Kind kind = Kind::Label;
    Rect rect;
    Color tint;  // the GUI colour; the default colour is not written
    std::string text;  // or the picture's name, for a texture
    bool styled = false;
    int fontSize = 0;
    std::string alignment;
    Color styleColor;
    bool operator==(const Draw&) const = default;
  };
  Draw& next();
  void draw(Kind kind, Rect r, std::string_view text, const TextStyle* style);
  nlohmann::json drawsJson() const;
  bool sameAsTaken() const;

  VirtualInput& input_;
  int width_, height_;
  std::vector<Draw> pass_;  // the first `drawn_` are this pass's
  std::size_t drawn_ = 0;
  std::vector<Draw> taken_;
  bool taken_known_ = false;
  Color color_;
};

}  // namespace mk
