#include "interactables/drawers.h"

#include "interactables/doors.h"
#include "interactables/switches.h"
#include "platform/host.h"

#include <algorithm>
#include <glm/gtx/component_wise.hpp>
#include <array>
#include <string_view>

namespace mk {
namespace {

// The acting component sits on the hit collider's own object; one missing there is left alone.
template <class T, void (T::*Op)()>
void actOn(SceneObject& o) {
  if (T* c = o.get<T>()) (c->*Op)();
}

struct UseTag {
  std::string_view tag;
  void (*act)(SceneObject&);  // null: the hand icon only
};

// In the order the tags are tested; at most one acts.
constexpr std::array<UseTag, 5> kUseTags{{
    {"Door", &actOn<DoorScript, &DoorScript::ChangeDoorState>},
    {"DoorUp", &actOn<DoorUpScript, &DoorUpScript::ChangeDoorUpState>},
    {"Drawer", &actOn<Drawer, &Drawer::changeState>},
    {"Radio", &actOn<Radio, &Radio::ChangeRadioState>},
    {"Objective", nullptr},
}};

}  // namespace

void InteractionScript::onFrame() {
  const auto hit = host().raycast(object().position(), object().forward(), kReach);
  if (!hit) {
    deactivate(handIconObject);
    activate(Crosshair);
    return;
  }
  // The tag is the body's object's; the operation goes to the collider's own object.
  const std::string& tag = hit->object->tag();
  const auto row = std::find_if(kUseTags.begin(), kUseTags.end(), [&](const UseTag& u) { return u.tag == tag; });
  if (row == kUseTags.end()) return;  // anything else keeps the icons as they were
  activate(handIconObject);
  deactivate(Crosshair);
  if (row->act && host().buttonDown("Use")) row->act(hit->collider->object());
}

void Drawer::onFirstFrame() {
  openDirection = object().forward();
  const Vec3 here = object().position();
  if (isOpen) {
    positionOpen = here;
    positionClosed = here + openDirection * openDistance;
  } else {
    positionClosed = here;
    positionOpen = here - openDirection * openDistance;
  }
}

void Drawer::onPhysicsStep() {
  const Vec3 here = object().position();
  const Vec3 target = isOpen ? positionOpen : positionClosed;
  const float left = glm::distance(here, target);
  // Slack for float rounding in the distance, so that a slide that ends exactly on the rest
  // distance or the last step is not stopped short by it.
  const float slack = kRounding * std::max(1.0f, glm::compMax(glm::abs(target)));
  if (left <= kRest - slack) return;  // within the rest distance a drawer is not moved at all
  const float step = openSpeed * static_cast<float>(host().fixedDeltaTime());
  object().setPosition(left <= step + slack ? target : here + (target - here) / left * step);
}

void DrawerScript::ChangeDrawerState() {
  open = !open;
  if (auto* fx = myFx.get()) fx->playOneShot(doorSound);
}

void DrawerScript::onFrame() {
  if (auto* a = newAnimator.get()) a->setBool("isOpen", open);
}

}  // namespace mk
