#include "missions/mission_counters.h"

#include "platform/host.h"

namespace mk {

void SwitchTargets::apply(const TargetNames& names, const Switches& s) {
  for (int i = 0; i < s.count; ++i) {
    const int t = names.indexOf(s.items[i].target);
    if (t < 0) continue;
    if (auto* o = target(t).get()) o->setActive(s.items[i].on);
  }
}

void MissionCounter::onFirstFrame() {
  text = Ref<Text>(&object());
  count_ = 0;
}

void MissionCounter::onFrame() {
  // The number shown and the completion are independent: one is the count of takes, the other the
  // tagged objects still in the scene.
  if (auto* t = text.get()) t->setText(std::to_string(count_));
  remaining = host().countWithTag(row_.tag);
  if (remaining > 0) return;
  apply(row_.targets, row_.completion);
  if (!row_.sequence.empty()) begin(completion(), std::string(row_.sequence));
}

Sequence MissionCounter::completion() {
  co_await seconds(row_.delay);
  apply(row_.targets, row_.afterDelay);
  // Takes the text, the evaluation and every instance of this sequence still waiting with it.
  if (row_.destroysSelf) destroy(object().ref());
}

}  // namespace mk
