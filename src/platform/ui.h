#pragma once
// The retained UI: text elements, buttons and images. Changes are recorded by the host.
#include "platform/declare.h"

namespace mk {

class Text final : public Component {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string s);
  static void declare(Declare<Text>& d) { d.field("text", &Text::text_); }

 private:
  std::string text_;
};

class Button final : public Component {
 public:
  bool interactable = true;
  EventHook onClick;

  void setInteractable(bool on);
  // A click works only while the button's object is active and the button is interactable.
  bool click();
  static void declare(Declare<Button>& d) {
    d.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
  }
};

class Image final : public Component {
 public:
  bool enabled = true;
  Picture picture;

  void setEnabled(bool on);
  static void declare(Declare<Image>& d) { d.field("enabled", &Image::enabled).field("picture", &Image::picture); }
};

}  // namespace mk
