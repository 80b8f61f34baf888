#pragma once
// Mission counters: a UI text that shows how many items of its kind were taken (a class-wide count
// raised by its increment operation) and, in every frame in which no active object with its tag is
// left, applies its completion: switch targets at once, and for four of them a timed sequence begun
// anew in each such frame.
//
// | Class                 | Tag       | Increment       | Class-wide       | Completion                                         |
// |-----------------------|-----------|-----------------|------------------|----------------------------------------------------|
// | `AmmoMission`         | Objective | `SaveCivilian`  | `ammoCount`      | +ObjTrigger +ObjTriggerA -ObjTrigger1               |
// | `BriefcaseMission`    | Objective | `SaveCivilian`  | `briefcaseCount` | +ObjTrigger                                        |
// | `CivilianSaveMission` | Objective | `SaveCivilian`  | `saveCount`      | +ObjTrigger                                        |
// | `DefuseBombMission`   | Bomb      | `SaveCivilian`  | `bombCount`      | +ObjTrigger                                        |
// | `DefuseBombMission2`  | Bomb      | `SaveCivilian`  | `bombCount`      | +ObjTrigger +ObjTrigger1 -ObjTrigger2               |
// | `FoodMission`         | Food      | `SaveCivilian`  | `foodCount`      | +ObjTrigger                                        |
// | `GasMission`          | Gasoline  | `SaveCivilian`  | `gasCount`       | +ObjTrigger                                        |
// | `PageMission`         | Page      | `PagePickup`    | `pageCount`      | +ObjTrigger +ObjTrigger1 -ObjTrigger2 -ObjTrigger3 +ObjTrigger4 |
// | `BombMission`         | Objective | `GetThoseBombs` | `bombCount`      | `BombsCollected`: 1 s, +Obj1, destroy self          |
// | `FuseMission`         | Fuse      | `GetThoseFuses` | `fuseCount`      | +textObj; `FusesCollected`: 3 s, -textObj -Obj1 +Obj2, destroy self |
// | `JerryMission`        | Objective | `GetThoseBombs` | `bombCount`      | `BombsCollected`: 1 s, +ObjT1..3 -ObjF1 -ObjF2, destroy self |
// | `MissionCanvas`       | Objective | `GetObjItems`   | `objCount`       | `ObjCompleted`: 1 s, +true_1..3 -false_1..3         |
#include "platform/declare.h"
#include "platform/ui.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mk {

// The names under which a class configures its switch targets, in declaration order.
struct TargetNames {
  static constexpr int kMax = 6;
  std::array<std::string_view, kMax> names{};
  int count = 0;
  constexpr TargetNames(std::initializer_list<std::string_view> l) {
    for (auto n : l) names[count++] = n;
  }
  constexpr int indexOf(std::string_view n) const {
    for (int i = 0; i < count; ++i)
      if (names[i] == n) return i;
    return -1;
  }
};

// One switch target turned on or off; a list of them is applied in order.
struct Switch {
  std::string_view target;
  bool on = true;
};
constexpr Switch on(std::string_view t) { return {t, true}; }
constexpr Switch off(std::string_view t) { return {t, false}; }

struct Switches {
  std::array<Switch, TargetNames::kMax> items{};
  int count = 0;
  constexpr Switches() = default;
  constexpr Switches(std::initializer_list<Switch> l) {
    for (auto s : l) items[count++] = s;
  }
};

// Every switch of the list names a declared target (checked when a class is compiled).
constexpr bool namesTargets(const TargetNames& t, const Switches& s) {
  for (int i = 0; i < s.count; ++i)
    if (t.indexOf(s.items[i].target) < 0) return false;
  return true;
}

// Up to six switch targets, configured under per-class names. They are separate members so that
// each can be declared to the loader by itself; a component class mixes this in.
class SwitchTargets {
 public:
  ObjectRef t0, t1, t2, t3, t4, t5;

  ObjectRef& target(int i) { return this->*slot(i); }
  static ObjectRef SwitchTargets::*slot(int i) {
    static constexpr ObjectRef SwitchTargets::*slots[TargetNames::kMax] = {
        &SwitchTargets::t0, &SwitchTargets::t1, &SwitchTargets::t2,
        &SwitchTargets::t3, &SwitchTargets::t4, &SwitchTargets::t5};
    return slots[i];
  }
  // Missing or removed targets are skipped.
  void apply(const TargetNames& names, const Switches& s);

  template <class Self>
  static void declareTargets(Declare<Self>& d, const TargetNames& names) {
    for (int i = 0; i < names.count; ++i) d.template field<ObjectRef>(std::string(names.names[i]), slot(i));
  }
};

struct CounterRow {
  std::string_view tag;        // the objects whose absence completes the mission
  std::string_view increment;  // the operation the level data's hooks call
  std::string_view counter;    // the class-wide counter's name
  std::string_view remaining;  // the private remaining number's name
  TargetNames targets;
  Switches completion;             // applied in the evaluation of every frame with none left
  std::string_view sequence = {};  // begun in every such frame when the class has one
  double delay = 0;
  Switches afterDelay = {};
  bool destroysSelf = false;
};

inline constexpr CounterRow kAmmoMission{"Objective", "SaveCivilian", "ammoCount", "briefcase",
                                         {"ObjTrigger", "ObjTriggerA", "ObjTrigger1"},
                                         {on("ObjTrigger"), on("ObjTriggerA"), off("ObjTrigger1")}};
inline constexpr CounterRow kBriefcaseMission{"Objective", "SaveCivilian", "briefcaseCount", "briefcase",
                                              {"ObjTrigger"}, {on("ObjTrigger")}};
inline constexpr CounterRow kCivilianSaveMission{"Objective", "SaveCivilian", "saveCount", "civilian",
                                                 {"ObjTrigger"}, {on("ObjTrigger")}};
inline constexpr CounterRow kDefuseBombMission{"Bomb", "SaveCivilian", "bombCount", "bomb", {"ObjTrigger"},
                                               {on("ObjTrigger")}};
inline constexpr CounterRow kDefuseBombMission2{"Bomb", "SaveCivilian", "bombCount", "bomb",
                                                {"ObjTrigger", "ObjTrigger1", "ObjTrigger2"},
                                                {on("ObjTrigger"), on("ObjTrigger1"), off("ObjTrigger2")}};
inline constexpr CounterRow kFoodMission{"Food", "SaveCivilian", "foodCount", "briefcase", {"ObjTrigger"},
                                         {on("ObjTrigger")}};
inline constexpr CounterRow kGasMission{"Gasoline", "SaveCivilian", "gasCount", "briefcase", {"ObjTrigger"},
                                        {on("ObjTrigger")}};
inline constexpr CounterRow kPageMission{
    "Page", "PagePickup", "pageCount", "page",
    {"ObjTrigger", "ObjTrigger1", "ObjTrigger2", "ObjTrigger3", "ObjTrigger4"},
    {on("ObjTrigger"), on("ObjTrigger1"), off("ObjTrigger2"), off("ObjTrigger3"), on("ObjTrigger4")}};
inline constexpr CounterRow kBombMission{"Objective", "GetThoseBombs", "bombCount", "fuse", {"Obj1"}, {},
                                         "BombsCollected", 1.0, {on("Obj1")}, true};
inline constexpr CounterRow kFuseMission{"Fuse", "GetThoseFuses", "fuseCount", "fuse",
                                         {"textObj", "Obj1", "Obj2"}, {on("textObj")},
                                         "FusesCollected", 3.0, {off("textObj"), off("Obj1"), on("Obj2")}, true};
inline constexpr CounterRow kJerryMission{
    "Objective", "GetThoseBombs", "bombCount", "fuse", {"ObjT1", "ObjT2", "ObjT3", "ObjF1", "ObjF2"}, {},
    "BombsCollected", 1.0, {on("ObjT1"), on("ObjT2"), on("ObjT3"), off("ObjF1"), off("ObjF2")}, true};
inline constexpr CounterRow kMissionCanvas{
    "Objective", "GetObjItems", "objCount", "obj",
    {"true_1", "true_2", "true_3", "false_1", "false_2", "false_3"}, {},
    "ObjCompleted", 1.0,
    {on("true_1"), on("true_2"), on("true_3"), off("false_1"), off("false_2"), off("false_3")}, false};

// The one algorithm of every counter; the class-wide count belongs to the concrete class.
class MissionCounter : public Component, public SwitchTargets {
 public:
  int remaining = 0;
  Ref<Text> text;

  void increment() { ++count_; }
  void onFirstFrame() override;
  void onFrame() override;

 protected:
  MissionCounter(const CounterRow& row, int& count) : row_(row), count_(count) {}

 private:
  Sequence completion();
  const CounterRow& row_;
  int& count_;
};

template <class Self, const CounterRow& Row>
class CounterOf : public MissionCounter {
  static_assert(namesTargets(Row.targets, Row.completion) && namesTargets(Row.targets, Row.afterDelay));

 public:
  // Shared by every instance of the concrete class, and by no other class.
  static inline int classCount = 0;

  CounterOf() : MissionCounter(Row, classCount) {}
  static void declare(Declare<Self>& d) {
    d.template field<int>(std::string(Row.remaining), &Self::remaining, Visibility::Private);
    declareTargets(d, Row.targets);
    d.template field<Ref<Text>>("text", &Self::text, Visibility::Private);
    d.classField(std::string(Row.counter), &classCount);
    d.op(std::string(Row.increment), &Self::increment);
  }
};

class AmmoMission final : public CounterOf<AmmoMission, kAmmoMission> {};
class BriefcaseMission final : public CounterOf<BriefcaseMission, kBriefcaseMission> {};
class CivilianSaveMission final : public CounterOf<CivilianSaveMission, kCivilianSaveMission> {};
class DefuseBombMission final : public CounterOf<DefuseBombMission, kDefuseBombMission> {};
class DefuseBombMission2 final : public CounterOf<DefuseBombMission2, kDefuseBombMission2> {};
class FoodMission final : public CounterOf<FoodMission, kFoodMission> {};
class GasMission final : public CounterOf<GasMission, kGasMission> {};
class PageMission final : public CounterOf<PageMission, kPageMission> {};
class BombMission final : public CounterOf<BombMission, kBombMission> {};
class FuseMission final : public CounterOf<FuseMission, kFuseMission> {};
class JerryMission final : public CounterOf<JerryMission, kJerryMission> {};
class MissionCanvas final : public CounterOf<MissionCanvas, kMissionCanvas> {};

}  // namespace mk
