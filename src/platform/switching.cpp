#include "platform/switching.h"

#include "platform/host.h"

namespace mk {

void SwitchTargets::apply(const SwitchFields& fields, const SwitchList& steps, Component& self) const {
  for (const SwitchStep& s : steps) {
    if (s.kind == SwitchStep::Kind::RemoveSelf) {
      self.host().destroy(self.object());
      continue;
    }
    const int i = fields.indexOf(s.field);
    SceneObject* o = i < 0 ? nullptr : slots_[i].get();
    if (!o) continue;
    if (s.kind == SwitchStep::Kind::Destroy) self.host().destroy(*o, s.delay);
    else o->setActive(s.kind == SwitchStep::Kind::Activate);
  }
}

bool Reach::admits(Hook h, const Collider& other, const Host& host) const {
  if (h != hook) return false;
  if (use == Use::Held && !host.buttonHeld("Use")) return false;
  if (use == Use::Pressed && !host.buttonDown("Use")) return false;
  return tag.empty() || other.object().tag() == tag;
}

}  // namespace mk
