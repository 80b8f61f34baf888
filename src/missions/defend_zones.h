#pragma once
// Defend zones: a trigger volume around something the player guards, with a whole-second countdown
// shown in a UI text that activates ObjTrigger when it runs out.
//
// | Class                    | Counts while the player is | timeLeft | Line written every frame                     |
// |--------------------------|----------------------------|----------|----------------------------------------------|
// | `DefendAmmoMission`      | outside                    | 6        | "Get back to the Ammo Supply = " + timeLeft  |
// | `DefendCiviliansMission` | outside                    | 6        | "Get back to the Civilians = " + timeLeft    |
// | `DefendFoodMission`      | outside                    | 6        | "Get back to the Food Supply = " + timeLeft  |
// | `DefendTruckMission`     | outside                    | 6        | "Get back to the Area = " + timeLeft         |
// | `DefendTruckTimer`       | inside                     | 120      | "Time Left = " + timeLeft                    |
//
// Return zones (outside) show the warning and count when the player leaves, and hide it, stop and
// go back to 6 when the player returns. The hold zone (inside) counts while the player is in it and
// keeps its count while the player is out.
#include "platform/declare.h"
#include "platform/host.h"
#include "platform/switching.h"
#include "platform/ui.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace mk {

enum class CountsWhile { Outside, Inside };

// The objects a countdown switches: what its time-out opens, and its display.
inline constexpr SwitchFields kCountdownFields{"ObjTrigger", "TextObj"};
inline constexpr SwitchList kShowDisplay{On("TextObj")};
inline constexpr SwitchList kHideDisplay{Off("TextObj")};

struct CountdownRow {
  CountsWhile counts;  // which side of a zone's edge counts; the time limit counts from its creation
  int startTime;
  std::string_view label;
  SwitchList timeOut = {On("ObjTrigger")};  // taken in every frame at 0 or below
};

inline constexpr CountdownRow kDefendAmmoMission{
    .counts = CountsWhile::Outside, .startTime = 6, .label = "Get back to the Ammo Supply = "};
inline constexpr CountdownRow kDefendCiviliansMission{
    .counts = CountsWhile::Outside, .startTime = 6, .label = "Get back to the Civilians = "};
inline constexpr CountdownRow kDefendFoodMission{
    .counts = CountsWhile::Outside, .startTime = 6, .label = "Get back to the Food Supply = "};
inline constexpr CountdownRow kDefendTruckMission{
    .counts = CountsWhile::Outside, .startTime = 6, .label = "Get back to the Area = "};
inline constexpr CountdownRow kDefendTruckTimer{.counts = CountsWhile::Inside, .startTime = 120, .label = "Time Left = "};

// A return zone always starts again from this, whatever starting value the level data gave.
inline constexpr int kReturnTime = 6;

// The countdown the defend zones and the time limit share: LoseTime lowers timeLeft once a second
// of scaled time, and every frame the line is written and, at 0 or below, the count is stopped and
// the time-out list taken again.
template <class Self, const CountdownRow& Row>
class Countdown : public Component, public SwitchTargets {
 public:
  int timeLeft = Row.startTime;
  Ref<Text> countdownText;

  void onFrame() override {
    show(std::string(Row.label) + std::to_string(timeLeft));
    if (timeLeft > 0) return;
    stopAll();
    apply(kCountdownFields, Row.timeOut, *this);
  }

  static void declare(Declare<Self>& d) {
    d.field("timeLeft", &Countdown::timeLeft)
        .doc(fmt::format("The seconds left, whole: one down each second of scaled time while it counts (starts at {}).",
                         Row.startTime))
        .unit("s")
        .field("countdownText", &Countdown::countdownText)
        .doc(fmt::format("The UI text that shows \"{}\" and timeLeft, every frame.", Row.label))
        .skipsIfEmpty("the count is shown nowhere");
    declareTargets(d, kCountdownFields);
    docSwitches(d, Row.timeOut, "in every frame once timeLeft is 0");
    d.fieldNamed("TextObj").doc("The display (the text's panel): shown while it counts, hidden when it stops.");
  }

 protected:
  // Never ends by itself; a part second already waited is lost when it is stopped.
  Sequence LoseTime() {
    for (;;) {
      co_await seconds(1);
      --timeLeft;
    }
  }
  void beginCounting() {
    apply(kCountdownFields, kShowDisplay, *this);
    begin(LoseTime(), "LoseTime");
  }
  void stopCounting() {
    apply(kCountdownFields, kHideDisplay, *this);
    stopAll();
  }
  void show(const std::string& line) {
    if (Text* t = countdownText.get()) t->setText(line);
  }
};

// A defend zone: the countdown, started and stopped by the player crossing the zone's volume.
// Colliders of objects tagged anything but "Player" are ignored.
template <class Self, const CountdownRow& Row>
class DefendZone : public PlayerCrossing<Countdown<Self, Row>> {
 public:
  static void declare(Declare<Self>& d) {
    Countdown<Self, Row>::declare(d);
    if constexpr (Row.counts == CountsWhile::Outside)
      d.about(fmt::format(
          "A return zone around something the player guards. When the player leaves its trigger volume it shows "
          "TextObj and counts timeLeft down from {0} once a second, writing \"{1}\" and the number into countdownText; "
          "back inside, it hides TextObj, stops and starts again from {0}. At 0 it activates ObjTrigger (the "
          "mission-failed panel) in every frame.",
          kReturnTime, Row.label));
    else
      d.about(
          fmt::format("A hold zone: while the player is inside its trigger volume it shows TextObj and counts timeLeft down "
                      "(from {}) once a second, writing \"{}\" and the number into countdownText; outside it hides TextObj and "
                      "keeps what is left. At 0 it activates ObjTrigger in every frame.",
                      Row.startTime, Row.label));
    d.volume("the player entering and leaving it starts and stops the count")
        .tag("Player", TagRole::Reacts, "only the player's collider crossing its edge counts")
        .example(fmt::format(
            R"([ {{ "id": "zone", "position": [0, 1, 0], "collider": {{ "box": [10, 3, 10], "trigger": true }},
    "components": [ {{ "type": "{}", "countdownText": "line", "TextObj": "panel", "ObjTrigger": "failedPanel" }} ] }},
  {{ "id": "panel", "active": false, "children": [ {{ "id": "line", "components": [ {{ "type": "Text" }} ] }} ] }},
  {{ "id": "failedPanel", "active": false }} ])",
            d.name()));
  }

 private:
  // Which crossing of the volume starts the countdown and which stops it.
  void entered() override {
    if constexpr (Row.counts == CountsWhile::Inside) this->beginCounting();
    else stopAndReset();
  }
  void left() override {
    if constexpr (Row.counts == CountsWhile::Outside) this->beginCounting();
    else stopAndReset();
  }
  // Every LoseTime ends here, however many crossings began one. A return zone starts again from 6
  // and writes it at once; the hold zone keeps what is left.
  void stopAndReset() {
    this->stopCounting();
    if constexpr (Row.counts == CountsWhile::Outside) {
      this->show(std::to_string(kReturnTime));
      this->timeLeft = kReturnTime;
    }
  }
};

class DefendAmmoMission final : public DefendZone<DefendAmmoMission, kDefendAmmoMission> {};
class DefendCiviliansMission final : public DefendZone<DefendCiviliansMission, kDefendCiviliansMission> {};
class DefendFoodMission final : public DefendZone<DefendFoodMission, kDefendFoodMission> {};
class DefendTruckMission final : public DefendZone<DefendTruckMission, kDefendTruckMission> {};
class DefendTruckTimer final : public DefendZone<DefendTruckTimer, kDefendTruckTimer> {};

}  // namespace mk
