/*
 * Keeps an on-screen count of taken items, finishes the mission once nothing with the counter's
 * tag is left, and builds the reference text and sample level for such a counter. Items raise the
 * count from outside through increment(), while onFrame() polls the scene by tag for what remains.
 * The row supplies the tag, the immediate switches and the optional delayed sequence, so one body
 * serves rows that differ only in data. onFirstFrame() binds the text and zeroes the count that
 * onFrame() then displays.
 */
#include "missions/mission_counters.h"

#include "platform/host.h"

#include <fmt/format.h>

namespace mk {

std::string counterAbout(std::string_view className, const CounterRow& row) {
  std::string s = fmt::format(
      "A mission counter. Shows in the Text on its own object how many were {} (the class-wide {}, 0 at its first "
      "frame, one up with each {}). In every frame in which no active object tagged \"{}\" is left, its mission is "
      "complete and it ",
      row.increment == "CountingKills" ? "killed" : "taken", row.counter, row.increment, row.tag);
  if (!row.completion.empty()) s += switchListWords(row.completion);
  // A row without immediate switches, such as kBombMission, reads "it begins BombsCollected";
  // kFuseMission lists its switch first and so needs the ", then " joint.
  if (!row.sequence.empty())
    s += fmt::format("{}begins {}, which {} s later {}", row.completion.empty() ? "" : ", then ", row.sequence, row.delay,
                     switchListWords(row.afterDelay));
  return s + fmt::format(
                 " (again in every such frame). Tag each {} it counts \"{}\" and wire its {} to {}.{}; a level with "
                 "none completes the mission on its first frame.",
                 row.increment == "CountingKills" ? "enemy" : "item", row.tag,
                 row.increment == "CountingKills" ? "Enemy's onDie" : "event hook (a pickup's onDie)", className, row.increment);
}

std::string counterExample(std::string_view className, const CounterRow& row) {
  const bool kills = row.increment == "CountingKills";
  // Takes the first name across both lists: textObj for kFuseMission, but Obj1 for kBombMission,
  // whose immediate list is empty. The row must therefore name at least one target.
  const std::string firstTarget(fieldsOf(row.completion, row.afterDelay).names[0]);
  const std::string item = kills ? fmt::format(R"({{ "type": "Enemy", "onDie": [ {{ "target": "counter", "call": "{}.{}" }} ] }})",
                                               className, row.increment)
                                 : fmt::format(R"({{ "type": "AmmoCollect", "ammoSound": "pickup.wav",
                      "onDie": [ {{ "target": "counter", "call": "{}.{}" }} ] }})",
                                               className, row.increment);
  // Doubled braces are literal braces in a format string. The item and collider texts come in as
  // arguments, which are not parsed again, so theirs are single by now.
  return fmt::format(R"([ {{ "id": "counter", "components": [ {{ "type": "Text" }}, {{ "type": "{}", "{}": "exit" }} ] }},
  {{ "id": "exit", "active": false }},
  {{ "id": "item1", "tag": "{}", "position": [0, 1, 5], "collider": {{ {} }},
    "components": [ {} ] }} ])",
                     className, firstTarget, row.tag,
                     kills ? R"("capsule": { "radius": 0.4, "height": 1.8 })" : R"("box": [1, 1, 1], "trigger": true)", item);
}

void MissionCounter::onFirstFrame() {
  text = Ref<Text>(&object());
  // This refers to the concrete class's static count, so one instance's first frame also zeroes
  // the number its siblings show.
  count_ = 0;
}

void MissionCounter::onFrame() {
  // The number shown and the completion are independent: one is the count of takes, the other the
  // tagged objects still in the scene.
  if (auto* t = text.get()) t->setText(std::to_string(count_));
  // A FuseCollect item raises the count when taken but keeps its tag in the scene for another 0.1
  // s, so the full number can show before this reaches 0.
  remaining = host().countWithTag(row_.tag);
  if (remaining > 0) return;
  // No flag remembers completion, so a target that something else switches back is set again on
  // the next frame while this counter still runs.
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
