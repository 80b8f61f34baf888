/*
 * Runs switch lists against a component's target slots, tests trigger reports against reach rules,
 * and words both for the declarations. The wording functions build on each other: what
 * `reachWords` returns, put after "when ", becomes the `when` that `switchWords` places in a
 * field's line.
 */
#include "platform/switching.h"

#include "platform/host.h"

#include <fmt/format.h>

#include <vector>

namespace mk {

void SwitchTargets::apply(const SwitchFields& fields, const SwitchList& steps, Component& self) const {
  for (const SwitchStep& s : steps) {
    if (s.kind == SwitchStep::Kind::RemoveSelf) {
      // The loop goes on after this, so steps listed behind a RemoveSelf still run.
      self.host().destroy(self.object());
      continue;
    }
    const int i = fields.indexOf(s.field);
    // A slot is found by the name's position in `fields`, so `fields` must be the set the slots
    // were declared with; another order would switch the wrong object.
    SceneObject* o = i < 0 ? nullptr : slots_[i].get();
    if (!o) continue;
    if (s.kind == SwitchStep::Kind::Destroy) self.host().destroy(*o, s.delay);
    else o->setActive(s.kind == SwitchStep::Kind::Activate);
  }
}

// Keeps no state and ignores `once`; `ReachGate` adds that on top.
bool Reach::admits(Hook h, const Collider& other, const Host& host) const {
  if (h != hook) return false;
  if (use == Use::Held && !host.buttonHeld("Use")) return false;
  if (use == Use::Pressed && !host.buttonDown("Use")) return false;
  return tag.empty() || other.object().tag() == tag;
}

std::string reachWords(const Reach& r) {
  std::string who = r.tag.empty()       ? "any collider"
                    : r.tag == "Player" ? "the player"
                                        : fmt::format("an object tagged \"{}\"", r.tag);
  const char* how = r.hook == Hook::Enter ? " enters it" : r.hook == Hook::Stay ? " is inside it" : " leaves it";
  const char* use = r.use == Use::Held ? " holding \"Use\"" : r.use == Use::Pressed ? " pressing \"Use\"" : "";
  return who + how + use + (r.once ? ", once only" : "");
}

std::string switchWords(const SwitchStep& s, std::string_view when) {
  switch (s.kind) {
    case SwitchStep::Kind::Activate: return fmt::format("Activated {}.", when);
    case SwitchStep::Kind::Deactivate: return fmt::format("Deactivated {}.", when);
    case SwitchStep::Kind::Destroy: return fmt::format("Destroyed {} (after {} s).", when, s.delay);
    // RemoveSelf has no field to describe, so it yields an empty string.
    case SwitchStep::Kind::RemoveSelf: break;
  }
  return {};
}

std::string switchListWords(const SwitchList& list) {
  std::vector<std::string> parts;
  for (auto& s : list) {
    switch (s.kind) {
      case SwitchStep::Kind::Activate: parts.push_back(fmt::format("activates {}", s.field)); break;
      case SwitchStep::Kind::Deactivate: parts.push_back(fmt::format("deactivates {}", s.field)); break;
      case SwitchStep::Kind::Destroy: parts.push_back(fmt::format("destroys {} after {} s", s.field, s.delay)); break;
      case SwitchStep::Kind::RemoveSelf: parts.push_back("removes its own object"); break;
    }
  }
  std::string out;
  // Three parts join as "a, b and c", two as "a and b"; an empty list gives an empty string.
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return out;
}

}  // namespace mk
