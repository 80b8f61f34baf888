#include "missions/pickups.h"

#include "platform/host.h"

namespace mk {

void Pickup::onFirstFrame() {
  volume = object().collider();
  if (row_.happy) animator = Ref<Animator>(&object());
}

void Pickup::reached(Collider&) {
  // A disabled volume reports no contacts; this also covers reports already queued in the same step.
  if (volume && !volume->enabled) return;

  if (volume) volume->enabled = false;
  if (row_.happy)
    if (auto* a = animator.get()) a->setTrigger("IsHappy");
  begin(waitForAnim(), "waitForAnim");
  // From a temporary source at the item, so the sound outlives the item.
  host().playAtPoint(takenSound, object().position(), 1);
  onDie.invoke();
}

Sequence Pickup::waitForAnim() {
  co_await seconds(row_.removalDelay);
  destroy(object().ref());
}

}  // namespace mk
