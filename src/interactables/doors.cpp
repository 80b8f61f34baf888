/*
 * Door state is a single flag, open: a request flips it, and the per-frame updates then move the
 * leaf or the body a fraction of the way towards the end it selects. A use in mid-motion therefore
 * reverses the door from wherever it stands. keepPlayer() has to find the player before a locked
 * door can pass the key test.
 */
#include "interactables/doors.h"

#include "platform/host.h"

#include <algorithm>

namespace mk {

bool Door::unlockedForPlayer() const {
  if (!isLocked) return true;
  // Without a player there is no key to hold: the door stays locked.
  const Player* p = player.get();
  return p && p->hasKey(doorName);
}

void Door::keepPlayer() {
  if (Player* p = findPlayer(host())) player = Ref<Player>(&p->object());
}

void Door::use() {
  if (!myFx.object.isSet()) warnEmpty("myFx");
  if (!unlockedForPlayer()) {
    if (!lockedText.isSet()) warnEmpty("lockedText");
    if (auto* fx = myFx.get()) fx->playOneShot(lockedDoorSound);
    begin(TextActive(), "TextActive");
    return;
  }
  open = !open;
  if (auto* fx = myFx.get()) fx->playOneShot(moveSound);
  deactivate(lockedText);
}

Sequence Door::TextActive() {
  activate(lockedText);
  co_await seconds(messageSeconds());
  deactivate(lockedText);
}

// The clamp makes a long frame land on the target instead of passing it: rate 2 with a 0.6 s frame
// gives 1.2, cut to 1.
double Door::easeFraction(float rate) const { return std::clamp(static_cast<double>(rate) * host().deltaTime(), 0.0, 1.0); }

void DoorScript::onFrame() {
  const float angle = open ? doorOpenAngle : doorCloseAngle;
  const Quat target = glm::angleAxis(glm::radians(angle), Vec3{0, 1, 0});
  // The target is pure yaw and slerp takes the shorter arc, so from 0 an angle of 270 is reached
  // by turning 90 the other way.
  object().setLocalRotation(glm::slerp(object().localRotation(), target, static_cast<float>(easeFraction(smooth))));
}

void DoorUpScript::onFirstFrame() {
  if (!doorBody.isSet()) warnEmpty("doorBody");
  if (auto* body = doorBody.get()) defaultDoorPosition = body->localPosition();
  keepPlayer();
}

void DoorUpScript::onFrame() {
  SceneObject* body = doorBody.get();
  if (!body) return;
  const int axis = static_cast<int>(direction);
  if (axis < 0 || axis > 2) return;
  Vec3 p = body->localPosition();
  const float target = defaultDoorPosition[axis] + (open ? openDistance : 0.0f);
  p[axis] += (target - p[axis]) * static_cast<float>(easeFraction(openSpeed));
  body->setLocalPosition(p);
}

}  // namespace mk
