#pragma once
// The retained UI: text elements, buttons and images. Changes are recorded by the host.
#include "platform/declare.h"

namespace mk {

class Text final : public Component {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string s);
  static void declare(Declare<Text>& d) {
    d.about(
         "A retained UI text. Counters, clocks and messages write into it; the viewer draws it at its object's "
         "`rect`, or in a HUD.")
        .field("text", &Text::text_)
        .doc("What it shows.");
  }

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
    d.about(
         "A retained UI button: a click (a scenario's clickUI step, the viewer) invokes onClick while its object is "
         "active and it is interactable.")
        .field("interactable", &Button::interactable)
        .doc("Whether clicks work.")
        .field("onClick", &Button::onClick)
        .doc("Invoked on each click that works.");
  }
};

class Image final : public Component {
 public:
  bool enabled = true;
  Picture picture;

  void setEnabled(bool on);
  static void declare(Declare<Image>& d) {
    d.about("A retained UI picture (a hand icon, a crosshair, a lock, a fade).")
        .field("enabled", &Image::enabled)
        .doc("Whether it is drawn.")
        .field("picture", &Image::picture)
        .doc("The picture shown.");
  }
};

}  // namespace mk
