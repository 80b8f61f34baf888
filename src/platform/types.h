#pragma once
// Plain value types shared by the components and the host.
#include "platform/enum_names.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <variant>

namespace mk {

using Vec3 = glm::vec3;
using Quat = glm::quat;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

// Screen rectangle of the GUI pass: left, top, width, height in pixels from the top-left corner.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool operator==(const Rect&) const = default;
};

// Asset names: a sound clip, a picture, a font. Empty means none.
struct Sound {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const Sound&) const = default;
};
struct Picture {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const Picture&) const = default;
};

// A text style's font style, by name.
enum class FontStyle : int { Normal, Bold, Italic, BoldAndItalic };
inline constexpr auto kFontStyleNames = enumNames<FontStyle>("Normal", "Bold", "Italic", "BoldAndItalic");

struct TextStyle {
  int fontSize = 0;
  Color color{0, 0, 0, 1};
  std::string alignment = "UpperLeft";
  std::string fontStyle = "Normal";
  std::string font;
  Picture background;
};

// The argument an operation may take when called by name (an event hook's "arg", a scenario's call).
using Arg = std::variant<std::monostate, double, bool, std::string>;

// Rotation from Euler degrees, applied about z, then x, then y.
inline Quat eulerDegrees(Vec3 deg) {
  const Vec3 r = glm::radians(deg);
  return glm::angleAxis(r.y, Vec3{0, 1, 0}) * glm::angleAxis(r.x, Vec3{1, 0, 0}) * glm::angleAxis(r.z, Vec3{0, 0, 1});
}

}  // namespace mk
