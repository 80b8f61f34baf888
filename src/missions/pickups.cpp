/*
 * Runs an item pickup and writes its reference text, both from one PickupRow. The first frame
 * looks up the collider and, for a happy row, the animator; being reached then closes the volume,
 * starts the delayed removal, plays the sound and invokes onDie. The object itself goes only after
 * the delay, so a wired counter's number rises before the item's tag disappears.
 */
#include "missions/pickups.h"

#include "platform/host.h"

#include <fmt/format.h>

namespace mk {

std::string pickupAbout(const PickupRow& row) {
  std::string s = fmt::format(
      "An item to take: {}. Taken when {}: the volume is switched off (so it is taken once), its "
      "sound plays where it lies, onDie is invoked{}, and {} s later its object is destroyed.",
      row.item,
      row.reach.use == Use::Held ? "the player stands in its trigger volume holding \"Use\""
                                 : "the player walks into its trigger volume",
      row.happy ? " and the trigger \"IsHappy\" is set on the Animator of its own object" : "", row.removalDelay);
  if (row.counter.empty())
    return s + " Wire onDie to the increment of the counter that counts it, and give its object the tag that counter counts.";
  return s + fmt::format(
                 " Wire onDie to {} and tag its object \"{}\": that counter completes when no active object with "
                 "its tag is left, which happens once every item is destroyed.",
                 row.counter, row.tag);
}

// A row without a counter gives the item alone, with an empty onDie list and the tag "Objective"
// if the row names none.
std::string pickupExample(std::string_view className, const PickupRow& row) {
  // The class name is the part before the dot: "FoodMission.SaveCivilian" gives "FoodMission",
  // while the onDie call below keeps the whole string. Without a dot, find returns npos and substr
  // keeps everything.
  const std::string counter(row.counter.substr(0, row.counter.find('.')));
  const std::string item = fmt::format(
      R"({{ "id": "item1", "tag": "{}", "position": [0, 1, 5], "collider": {{ "box": [1, 1, 1], "trigger": true }},
    "components": [ {}{{ "type": "{}", "{}": "pickup.wav", "onDie": [{}] }} ] }})",
      row.tag.empty() ? "Objective" : row.tag, row.happy ? R"({ "type": "Animator" }, )" : "", className, row.soundField,
      counter.empty() ? "" : fmt::format(R"({{ "target": "counter", "call": "{}" }})", row.counter));
  if (counter.empty()) return "[ " + item + " ]";
  return fmt::format(R"([ {{ "id": "counter", "components": [ {{ "type": "Text" }}, {{ "type": "{}" }} ] }},
  {} ])",
                     counter, item);
}

void Pickup::onFirstFrame() {
  volume = object().collider();
  if (row_.happy) animator = Ref<Animator>(&object());
}

void Pickup::reached(Collider&) {
  // A disabled volume reports no contacts; this also covers reports already queued in the same step.
  if (volume && !volume->enabled()) return;

  // Must come before onDie: the check above relies on it to keep a second contact from counting
  // the item twice.
  if (volume) volume->setEnabled(false);
  if (row_.happy)
    if (auto* a = animator.get()) a->setTrigger("IsHappy");
  begin(waitForAnim(), "waitForAnim");
  // From a temporary source at the item, so the sound outlives the item.
  host().playAtPoint(takenSound, object().position(), 1);
  onDie.invoke();
}

// Waits removalDelay seconds, then destroys the whole object, not just this component; a counter
// of its tag cannot complete before that.
Sequence Pickup::waitForAnim() {
  co_await seconds(row_.removalDelay);
  destroy(object().ref());
}

}  // namespace mk
