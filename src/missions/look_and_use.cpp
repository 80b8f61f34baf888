#include "missions/look_and_use.h"

#include "platform/host.h"

namespace mk {

void LookAndUse::onFrame() {
  // Only the nearest hit counts: anything in front of a tagged object blocks it.
  const auto hit = host().raycast(object().position(), object().forward(), kLookReach);
  if (!hit || !hit->object || hit->object->tag() != row_.tag) {
    deactivate(handIconObject);
    return;
  }
  activate(handIconObject);
  if (!host().buttonHeld("Use")) return;
  // At the view, from a temporary source: destroying the object does not cut the sound off.
  host().playAtPoint(takenSound, object().position(), 1);
  host().destroy(*hit->object);
  deactivate(handIconObject);
  onDie.invoke();
}

}  // namespace mk
