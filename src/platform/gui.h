#pragma once
// The immediate-mode GUI of the GUI pass. Rectangles are in screen pixels from the top-left corner.
#include "platform/types.h"

#include <string_view>

namespace mk {

class Gui {
 public:
  virtual ~Gui() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void label(Rect r, std::string_view text, const TextStyle* style = nullptr) = 0;
  virtual void box(Rect r, std::string_view text, const TextStyle* style = nullptr) = 0;
  // True in the pass that receives a click inside the rectangle.
  virtual bool button(Rect r, std::string_view text, const TextStyle* style = nullptr) = 0;
  virtual void texture(Rect r, const Picture& picture) = 0;
  virtual Color color() const = 0;
  virtual void setColor(Color c) = 0;
};

}  // namespace mk
