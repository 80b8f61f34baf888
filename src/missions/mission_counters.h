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
#include "platform/switching.h"
#include "platform/ui.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace mk {

struct CounterRow {
  std::string_view tag;            // the objects whose absence completes the mission
  std::string_view increment;      // the operation the level data's hooks call
  std::string_view counter;        // the class-wide counter's name
  std::string_view remaining;      // the private remaining number's name
  SwitchList completion = {};      // applied in the evaluation of every frame with none left
  std::string_view sequence = {};  // begun in every such frame when the class has one
  double delay = 0;
  SwitchList afterDelay = {};
};

inline constexpr CounterRow kAmmoMission{.tag = "Objective",
                                         .increment = "SaveCivilian",
                                         .counter = "ammoCount",
                                         .remaining = "briefcase",
                                         .completion = {On("ObjTrigger"), On("ObjTriggerA"), Off("ObjTrigger1")}};
inline constexpr CounterRow kBriefcaseMission{.tag = "Objective",
                                              .increment = "SaveCivilian",
                                              .counter = "briefcaseCount",
                                              .remaining = "briefcase",
                                              .completion = {On("ObjTrigger")}};
inline constexpr CounterRow kCivilianSaveMission{.tag = "Objective",
                                                 .increment = "SaveCivilian",
                                                 .counter = "saveCount",
                                                 .remaining = "civilian",
                                                 .completion = {On("ObjTrigger")}};
inline constexpr CounterRow kDefuseBombMission{
    .tag = "Bomb", .increment = "SaveCivilian", .counter = "bombCount", .remaining = "bomb", .completion = {On("ObjTrigger")}};
inline constexpr CounterRow kDefuseBombMission2{.tag = "Bomb",
                                                .increment = "SaveCivilian",
                                                .counter = "bombCount",
                                                .remaining = "bomb",
                                                .completion = {On("ObjTrigger"), On("ObjTrigger1"), Off("ObjTrigger2")}};
inline constexpr CounterRow kFoodMission{
    .tag = "Food", .increment = "SaveCivilian", .counter = "foodCount", .remaining = "briefcase", .completion = {On("ObjTrigger")}};
inline constexpr CounterRow kGasMission{.tag = "Gasoline",
                                        .increment = "SaveCivilian",
                                        .counter = "gasCount",
                                        .remaining = "briefcase",
                                        .completion = {On("ObjTrigger")}};
inline constexpr CounterRow kPageMission{
    .tag = "Page",
    .increment = "PagePickup",
    .counter = "pageCount",
    .remaining = "page",
    .completion = {On("ObjTrigger"), On("ObjTrigger1"), Off("ObjTrigger2"), Off("ObjTrigger3"), On("ObjTrigger4")}};
inline constexpr CounterRow kBombMission{.tag = "Objective",
                                         .increment = "GetThoseBombs",
                                         .counter = "bombCount",
                                         .remaining = "fuse",
                                         .sequence = "BombsCollected",
                                         .delay = 1.0,
                                         .afterDelay = {On("Obj1"), RemoveSelf}};
inline constexpr CounterRow kFuseMission{.tag = "Fuse",
                                         .increment = "GetThoseFuses",
                                         .counter = "fuseCount",
                                         .remaining = "fuse",
                                         .completion = {On("textObj")},
                                         .sequence = "FusesCollected",
                                         .delay = 3.0,
                                         .afterDelay = {Off("textObj"), Off("Obj1"), On("Obj2"), RemoveSelf}};
inline constexpr CounterRow kJerryMission{
    .tag = "Objective",
    .increment = "GetThoseBombs",
    .counter = "bombCount",
    .remaining = "fuse",
    .sequence = "BombsCollected",
    .delay = 1.0,
    .afterDelay = {On("ObjT1"), On("ObjT2"), On("ObjT3"), Off("ObjF1"), Off("ObjF2"), RemoveSelf}};
inline constexpr CounterRow kMissionCanvas{
    .tag = "Objective",
    .increment = "GetObjItems",
    .counter = "objCount",
    .remaining = "obj",
    .sequence = "ObjCompleted",
    .delay = 1.0,
    .afterDelay = {On("true_1"), On("true_2"), On("true_3"), Off("false_1"), Off("false_2"), Off("false_3")}};

// The reference's description and example of a counter, from its row.
std::string counterAbout(std::string_view className, const CounterRow& row);
std::string counterExample(std::string_view className, const CounterRow& row);

// The one algorithm of every counter; the class-wide count belongs to the concrete class.
class MissionCounter : public Component, public SwitchTargets {
 public:
  int remaining = 0;
  Ref<Text> text;

  void increment() { ++count_; }
  void onFirstFrame() override;
  void onFrame() override;

 protected:
  MissionCounter(const CounterRow& row, const SwitchFields& fields, int& count) : row_(row), fields_(fields), count_(count) {}

 private:
  Sequence completion();
  const CounterRow& row_;
  const SwitchFields& fields_;
  int& count_;
};

template <class Self, const CounterRow& Row>
class CounterOf : public MissionCounter {
 public:
  // Declared in the order the two lists first name them.
  static constexpr SwitchFields kFields = fieldsOf(Row.completion, Row.afterDelay);
  // Shared by every instance of the concrete class, and by no other class.
  static inline int classCount = 0;

  CounterOf() : MissionCounter(Row, kFields, classCount) {}
  static void declare(Declare<Self>& d) {
    d.about(counterAbout(d.name(), Row)).example(counterExample(d.name(), Row)).needs("Text");
    d.tag(std::string(Row.tag), TagRole::Counts,
          "its mission is complete in every frame in which no active object carries the tag");
    d.field(std::string(Row.remaining), &Self::remaining, Visibility::Private);
    declareTargets(d, kFields);
    docSwitches(d, Row.completion, "in every frame with nothing tagged left");
    docSwitches(d, Row.afterDelay, fmt::format("{} s after the mission is complete", Row.delay));
    d.field("text", &Self::text, Visibility::Private);
    d.classField(std::string(Row.counter), &classCount)
        .doc(
            "How many were counted: 0 at each counter's first frame, one up with each increment; the Text on the "
            "counter's object shows it every frame.");
    d.op(std::string(Row.increment), &Self::increment)
        .doc("Counts one more: wire the counted items' event hooks to it (a pickup's onDie, an Enemy's onDie).");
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
