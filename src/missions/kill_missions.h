#pragma once
// Mission conditions that do not depend on items picked up: kill counters, the survival clock, the
// time limit and the level manager.
//
// Kill counters: the number shown is the class's own killCount (raised by CountingKills, wired to the
// enemies' death hooks); the mission is complete in every frame without an active object of the tag.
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
#include "platform/declare.h"
#include "platform/host.h"
#include "platform/ui.h"

#include <array>
#include <string>
#include <string_view>

namespace mk {

// The switch targets a kill counter may name. Each class declares, and switches, only those of its row.
struct KillTargets {
  ObjectRef ObjTrigger, ObjTrigger1, ObjTrigger2, ObjTrigger3;
};

struct SwitchStep {
  std::string_view field;
  ObjectRef KillTargets::*target;
  bool on;  // activate, or deactivate
};

struct EnemyKillTraits {
  static constexpr std::string_view tag = "Flesh";
  static constexpr std::array completion{SwitchStep{"ObjTrigger", &KillTargets::ObjTrigger, true}};
};
struct BossKillTraits {
  static constexpr std::string_view tag = "BossZombie";
  static constexpr std::array completion{SwitchStep{"ObjTrigger", &KillTargets::ObjTrigger, true}};
};
struct HeartKillTraits {
  static constexpr std::string_view tag = "Objective";
  static constexpr std::array completion{
      SwitchStep{"ObjTrigger", &KillTargets::ObjTrigger, true}, SwitchStep{"ObjTrigger1", &KillTargets::ObjTrigger1, true},
      SwitchStep{"ObjTrigger2", &KillTargets::ObjTrigger2, false}, SwitchStep{"ObjTrigger3", &KillTargets::ObjTrigger3, false}};
};

template <class Self, class Traits>
class KillCounter : public Component, public KillTargets {
 public:
  // One integer per class, shared by its instances; reset by each instance before its first frame.
  static inline int killCount = 0;

  void CountingKills() { ++killCount; }

  void onFirstFrame() override;
  void onFrame() override;

  static void declare(Declare<Self>& d) {
    d.privateField("enemy", static_cast<int Self::*>(&KillCounter::enemy_));
    for (const SwitchStep& s : Traits::completion) d.field(std::string(s.field), static_cast<ObjectRef Self::*>(s.target));
    d.privateField("text", static_cast<Ref<Text> Self::*>(&KillCounter::text_));
    d.classField("killCount", &killCount);
    d.op("CountingKills", static_cast<void (Self::*)()>(&KillCounter::CountingKills));
  }

 private:
  int enemy_ = 0;
  Ref<Text> text_;
};

class EnemyKillMission final : public KillCounter<EnemyKillMission, EnemyKillTraits> {};
class BossKillMission final : public KillCounter<BossKillMission, BossKillTraits> {};
class HeartKillMission final : public KillCounter<HeartKillMission, HeartKillTraits> {};

// The counters' hooks are built once, in kill_missions.cpp.
extern template class KillCounter<EnemyKillMission, EnemyKillTraits>;
extern template class KillCounter<BossKillMission, BossKillTraits>;
extern template class KillCounter<HeartKillMission, HeartKillTraits>;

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
    d.field("timePassed", &SurviveMission::timePassed)
        .field("countdownText", &SurviveMission::countdownText)
        .field("ObjTrigger", &SurviveMission::ObjTrigger)
        .field("TextObj", &SurviveMission::TextObj);
  }
};

struct TimeLimitTraits : CountdownDefaults {
  static constexpr int startTime = 120;
  static constexpr std::string_view label = "Time Left = ";
  static constexpr bool hidesDisplayWhenOut = true;
};

// The time limit: counts from its creation, which is when the level data first activates it.
class TimeBasedMission final : public Countdown<TimeBasedMission, TimeLimitTraits> {
 public:
  void onCreate() override { beginCounting(); }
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
    d.field("isLast", &LevelManager::isLast)
        .privateField("tempReturn", &LevelManager::tempReturn_)
        .privateField("tempTime", &LevelManager::tempTime_)
        .field("player", &LevelManager::player)
        .field("ObjTrigger1", &LevelManager::ObjTrigger1)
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
