#include "missions/mission_counters.h"

#include "platform/host.h"

namespace mk {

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
  apply(fields_, row_.completion, *this);
  if (!row_.sequence.empty()) begin(completion(), std::string(row_.sequence));
}

Sequence MissionCounter::completion() {
  co_await seconds(row_.delay);
  // Removing itself takes the text, the evaluation and every instance of this sequence still
  // waiting with it.
  apply(fields_, row_.afterDelay, *this);
}

}  // namespace mk
