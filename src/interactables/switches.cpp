/*
 * Moves an object up and down on a sine of the clock, around its first-frame height.
 */
#include "interactables/switches.h"

#include "platform/host.h"

#include <cmath>

namespace mk {

void UpDown::onFirstFrame() {
  maxSpeed = 3;
  startPosition = object().position();
}

void UpDown::MoveVertical() {
  Vec3 p = object().position();
  // Measured from the saved start, not the current height, so offsets never add up.
  p.y = startPosition.y + static_cast<float>(std::sin(host().clock() * maxSpeed));
  object().setPosition(p);
}

}  // namespace mk
