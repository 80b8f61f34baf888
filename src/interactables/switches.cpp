#include "interactables/switches.h"

#include "platform/host.h"

#include <algorithm>
#include <cmath>

namespace mk {

std::vector<UseVolume::Target> UseVolume::fieldsOf(const Row& row) {
  std::vector<Target> out;
  auto add = [&](const Target& t) {
    if (t.slot && std::none_of(out.begin(), out.end(), [&](const Target& o) { return o.slot == t.slot; })) out.push_back(t);
  };
  for (const Target& t : row.activates) add(t);
  for (const Target& t : row.deactivates) add(t);
  for (const Target& t : row.later) add(t);
  return out;
}

void UseVolume::onTriggerStay(Collider& other) {
  if (gone_) return;
  if (!host().buttonHeld("Use")) return;
  if (row_.playerOnly && other.object().tag() != "Player") return;

  // From a temporary source at the switch, so the sound outlives it.
  if (row_.sound) host().playAtPoint(pickupSound, object().position(), 1);
  for (const Target& t : row_.activates)
    if (t.slot) activate(this->*t.slot);
  for (const Target& t : row_.deactivates)
    if (t.slot) deactivate(this->*t.slot);

  if (row_.last == Last::DestroySelf) {
    gone_ = true;
    destroy(object().ref());
    return;
  }
  // Repeated every step while "Use" stays held; the host never postpones a destruction already due.
  for (const Target& t : row_.later)
    if (t.slot) destroy(this->*t.slot, kLaterDelay);
}

void UpDown::onFirstFrame() {
  maxSpeed = 3;
  startPosition = object().position();
}

void UpDown::MoveVertical() {
  Vec3 p = object().position();
  p.y = startPosition.y + static_cast<float>(std::sin(host().clock() * maxSpeed));
  object().setPosition(p);
}

}  // namespace mk
