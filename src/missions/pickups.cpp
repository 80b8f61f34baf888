#include "missions/pickups.h"

#include "platform/host.h"

namespace mk {

void Pickup::onFirstFrame() {
  m_Collider = object().collider();
  if (row_.happy) animator = Ref<Animator>(&object());
}

void Pickup::onTriggerStay(Collider& other) {
  if (row_.hook == TakenOn::Stay) tryTake(other);
}

void Pickup::onTriggerEnter(Collider& other) {
  if (row_.hook == TakenOn::Enter) tryTake(other);
}

void Pickup::tryTake(Collider& other) {
  // A disabled volume reports no contacts; this also covers reports already queued in the same step.
  if (m_Collider && !m_Collider->enabled) return;
  if (row_.needsUse && !host().buttonHeld("Use")) return;
  if (other.object().tag() != "Player") return;

  if (m_Collider) m_Collider->enabled = false;
  if (row_.happy)
    if (auto* a = animator.get()) a->setTrigger("IsHappy");
  begin(waitForAnim(), "waitForAnim");
  // From a temporary source at the item, so the sound outlives the item.
  host().playAtPoint(sound, object().position(), 1);
  onDie.invoke();
}

Sequence Pickup::waitForAnim() {
  co_await seconds(row_.removalDelay);
  destroy(object().ref());
}

}  // namespace mk
