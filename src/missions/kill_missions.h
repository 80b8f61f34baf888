#pragma once
// Mission conditions that do not depend on items picked up: kill counters, the survival clock, the
// time limit and the level manager.
//
// Kill counters: mission counters whose number is the class's own killCount (raised by CountingKills,
// wired to the enemies' death hooks); complete in every frame without an active object of the tag.
//
// | Class              | Tag          | Completion action, in this order                                  |
// |--------------------|--------------|-------------------------------------------------------------------|
// | `EnemyKillMission` | "Flesh"      | on ObjTrigger                                                     |
// | `BossKillMission`  | "BossZombie" | on ObjTrigger                                                     |
// | `HeartKillMission` | "Objective"  | on ObjTrigger, on ObjTrigger1, off ObjTrigger2, off ObjTrigger3   |
//
// `SurviveMission` writes "Survived = " and the time so far with one decimal; `TimeBasedMission`
// counts down from 120 with "Time Left = " (the defend zones' countdown) and at 0 hides its display;
// `LevelManager` opens the way on (ObjTrigger1) a little over 6 s after the last "Flesh" is gone.
#include "missions/defend_zones.h"
#include "missions/mission_counters.h"
#include "platform/declare.h"
#include "platform/host.h"
#include "platform/ui.h"

#include <string>
#include <string_view>

namespace mk {

// Kill counters differ in their tag and completion only.
constexpr CounterRow killCounter(std::string_view tag, SwitchList completion) {
  return {.tag = tag, .increment = "CountingKills", .counter = "killCount", .remaining = "enemy", .completion = completion};
}
inline constexpr CounterRow kEnemyKillMission = killCounter("Flesh", {On("ObjTrigger")});
inline constexpr CounterRow kBossKillMission = killCounter("BossZombie", {On("ObjTrigger")});
inline constexpr CounterRow kHeartKillMission =
    killCounter("Objective", {On("ObjTrigger"), On("ObjTrigger1"), Off("ObjTrigger2"), Off("ObjTrigger3")});

// A mission counter whose increment the enemies' death hooks call, under the names they use.
template <class Self, const CounterRow& Row>
class KillCounter : public CounterOf<Self, Row> {
 public:
  static constexpr int& killCount = CounterOf<Self, Row>::classCount;
  void CountingKills() { this->increment(); }
};

class EnemyKillMission final : public KillCounter<EnemyKillMission, kEnemyKillMission> {};
class BossKillMission final : public KillCounter<BossKillMission, kBossKillMission> {};
class HeartKillMission final : public KillCounter<HeartKillMission, kHeartKillMission> {};

// The survival clock: no end of its own, it counts for as long as its object is active.
class SurviveMission final : public Component {
 public:
  float timePassed = 0;
  Ref<Text> countdownText;
  ObjectRef ObjTrigger;  // configurable, never used
  ObjectRef TextObj;

  void onCreate() override;
  void onFrame() override;

  static void declare(Declare<SurviveMission>& d) {
    d.about(
         "The survival clock: from its creation (when the level data first activates its object) it activates "
         "TextObj and every frame writes \"Survived = \" and the seconds so far, with one decimal, into "
         "countdownText. It has no end of its own: it counts while its object is active.")
        .example(R"([ { "id": "survive", "components": [ { "type": "SurviveMission", "countdownText": "line", "TextObj": "panel" } ] },
  { "id": "panel", "active": false, "children": [ { "id": "line", "components": [ { "type": "Text" } ] } ] } ])")
        .field("timePassed", &SurviveMission::timePassed)
        .doc("The time survived so far; level data may start it above 0.")
        .unit("s")
        .field("countdownText", &SurviveMission::countdownText)
        .doc("The UI text that shows the line.")
        .skipsIfEmpty("the time is shown nowhere")
        .field("ObjTrigger", &SurviveMission::ObjTrigger)
        .doc("Not used.")
        .field("TextObj", &SurviveMission::TextObj)
        .doc("Activated at its creation: the panel that holds the line.")
        .emptyMeans("nothing is activated");
  }
};

// The time limit crosses no zone; at 0 it also hides its display.
inline constexpr CountdownRow kTimeBasedMission{
    .counts = CountsWhile::Inside, .startTime = 120, .label = "Time Left = ", .timeOut = {Off("TextObj"), On("ObjTrigger")}};

// The time limit: counts from its creation, which is when the level data first activates it.
class TimeBasedMission final : public Countdown<TimeBasedMission, kTimeBasedMission> {
 public:
  void onCreate() override { beginCounting(); }
  static void declare(Declare<TimeBasedMission>& d) {
    Countdown::declare(d);
    d.about(
         "A level's time limit: from its creation (when the level data first activates its object) it activates "
         "TextObj and counts timeLeft down once a second of scaled time, writing \"Time Left = \" and the number "
         "into countdownText every frame. At 0 it stops, deactivates TextObj and activates ObjTrigger (the "
         "mission-failed panel, say), again in every frame.")
        .example(R"([ { "id": "limit", "components": [ { "type": "TimeBasedMission", "timeLeft": 90, "countdownText": "line",
                                   "TextObj": "panel", "ObjTrigger": "failedPanel" } ] },
  { "id": "panel", "active": false, "children": [ { "id": "line", "components": [ { "type": "Text" } ] } ] },
  { "id": "failedPanel", "active": false } ])");
  }
};

// Opens the way on once the enemies are gone, after two waits of more than 3 s each. The waits are
// recorded once and never reset, so an enemy that turns up in between does not start them again.
class LevelManager final : public Component {
 public:
  bool isLast = false;
  ObjectRef player;  // configurable, never used
  ObjectRef ObjTrigger1;

  void onFrame() override;

  static void declare(Declare<LevelManager>& d) {
    d.about(
         "Opens the way on once the enemies are gone: when no active object tagged \"Flesh\" is left it waits "
         "a little over 3 s, then a little over 3 s more, and activates ObjTrigger1 (unless isLast). The waits start "
         "once and are never reset: an enemy that turns up in between only holds them while it is there.")
        .tag("Flesh", TagRole::Counts, "it waits until no active object carries the tag")
        .example(R"([ { "id": "manager", "components": [ { "type": "LevelManager", "ObjTrigger1": "wayOn" } ] },
  { "id": "wayOn", "active": false } ])")
        .field("isLast", &LevelManager::isLast)
        .doc("The last wave: nothing is activated.")
        .privateField("tempReturn", &LevelManager::tempReturn_)
        .privateField("tempTime", &LevelManager::tempTime_)
        .field("player", &LevelManager::player)
        .doc("Not used.")
        .field("ObjTrigger1", &LevelManager::ObjTrigger1)
        .doc("Activated, in every frame, once the enemies are gone and the two waits are over.")
        .skipsIfEmpty("the way on is never opened")
        .privateField("enemy", &LevelManager::enemy_)
        .privateField("time", &LevelManager::time_)
        .privateField("timeNow", &LevelManager::timeNow_)
        .privateField("oneShot", &LevelManager::oneShot_);
  }

 private:
  static constexpr double kWait = 3;  // each of the two waits lasts more than this
  bool waitedSince(float mark) const;
  bool tempReturn_ = false;
  float tempTime_ = 0;
  int enemy_ = 0;
  float time_ = 0;
  float timeNow_ = 0;
  bool oneShot_ = false;
};

}  // namespace mk
