#include "missions/tally.h"

#include "platform/host.h"

namespace mk {

// Integer divisions first, then used as real numbers; both sides of the icon come from the width.
Rect tallyIconRect(int w, int h) {
  return {static_cast<float>(w / 2), static_cast<float>(h / 2), static_cast<float>(w / 20), static_cast<float>(w / 20)};
}
Rect tallyTextRect(int w, int h) {
  return {static_cast<float>(w / 100), static_cast<float>(h / 10), static_cast<float>(w), static_cast<float>(h)};
}
// Starts above the top edge; the style's alignment is expected to bring the text on screen.
Rect tallyClosingRect(int w, int h) {
  return {static_cast<float>(w / 100), static_cast<float>(h / -10), static_cast<float>(w), static_cast<float>(h)};
}

std::string Tally::tallyText() const {
  return "Collected " + std::to_string(collectedKeys) + "/" + std::to_string(maxKeys) + std::string(row_.noun);
}

void Tally::onCreate() {
  // Objects that are inactive now are never counted.
  for (SceneObject* o : host().findWithTag("Objective")) keys.push_back(o->ref());
  maxKeys = static_cast<int>(keys.size());
}

void Tally::onFrame() {
  const auto hit = host().raycast(object().position(), object().forward(), row_.reach);
  if (!hit || !hit->object || hit->object->tag() != "Objective") {
    looking = false;
    return;
  }
  looking = true;
  if (!host().buttonHeld("Use")) return;
  host().playAtPoint(pickupSound, object().position(), 1);
  keyCollected = true;
  host().destroy(*hit->object);
  // Cleared by the countdown begun in this frame's GUI pass, so each take counts once.
  if (takeCounted) return;
  takeCounted = true;
  ++collectedKeys;
}

void Tally::onGui() {
  Gui& gui = host().gui();
  const int w = gui.width(), h = gui.height();
  if (looking) gui.texture(tallyIconRect(w, h), textureIcon);
  if (keyCollected) {
    gui.label(tallyTextRect(w, h), tallyText(), &fontToUse);
    begin(hideTallyLater(), "GUIcountdown");
  }
  if (collectedKeys == maxKeys && !keyCollected && !closingOver) {
    gui.label(tallyClosingRect(w, h), row_.closing, &fontToUse);
    begin(waitForObj(), "waitForObj");
    begin(endClosingLater(), "GUIcountdown2");
  }
}

Sequence Tally::hideTallyLater() {
  takeCounted = false;
  co_await seconds(2);
  keyCollected = false;
}

Sequence Tally::endClosingLater() {
  co_await seconds(2);
  closingOver = true;
}

Sequence Tally::waitForObj() {
  co_await seconds(1);
  apply(fields_, row_.onComplete, *this);
}

}  // namespace mk
