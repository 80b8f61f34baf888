#pragma once
// Story triggers: trigger volumes along the player's way that switch the objects named in their
// fields on and off, in the order of their row, and mostly remove themselves so that they act once.
// A member without the "Player" test fires for any collider: an enemy walking ahead fires it first.
//
// | Class                  | Hook  | "Use" | "Player" | Steps, in order                               |
// |------------------------|-------|-------|----------|-----------------------------------------------|
// | `NewTrigger`           | enter |       |          | +ObjTrigger +ObjTrigger2, remove itself       |
// | `NewTrigger2`          | stay  | held  |          | +ObjTrigger +ObjTrigger2, remove itself       |
// | `NewTrigger2a`         | stay  | held  |          | +ObjTrigger -ObjTrigger2                      |
// | `NewTrigger3`          | enter |       |          | +ObjTrigger +ObjTrigger2 +ObjTrigger3         |
// | `NewTrigger3T`         | stay  |       |          | +ObjTrigger +ObjTrigger1 +ObjTrigger2, remove |
// | `NewTriggerEnd`        | enter |       |          | -ObjTrigger, remove itself                    |
// | `NewTriggerEndSound`   | enter |       |          | -ObjTrigger                                   |
// | `NewTriggerExp`        | stay  | held  |          | -ObjTrigger +ObjTrigger1..4                   |
// | `NewTriggerFalse`      | stay  | held  | yes      | -ObjTrigger, remove itself                    |
// | `NewTriggerFinal`      | stay  | held  |          | -ObjTrigger +ObjTrigger1 +ObjTrigger2         |
// | `NewTriggerKey`        | stay  | held  | yes      | +ObjTrigger +ObjTrigger1 +ObjTrigger2, remove |
// | `NewTriggerKey1`       | stay  | held  | yes      | -ObjTrigger -ObjTrigger1                      |
// | `NewTriggerKeyOBJ`     | enter |       |          | +ObjTrigger, remove itself                    |
// | `NewTriggerObjective3` | enter |       |          | +ObjTrigger +ObjTrigger2, remove itself       |
// | `NewTriggerSoldier`    | stay  | held  |          | -ObjTrigger +ObjTrigger2                      |
// | `NewTriggerTF`         | enter |       |          | +ObjTrigger -ObjTrigger2 +ObjTrigger3         |
// | `NewTriggerTF2`        | enter |       |          | +ObjTrigger -ObjTrigger2 +ObjTrigger3 +ObjTrigger4 |
// | `New2TriggerSoldier`   | stay  | held  | yes      | -ObjTrigger +ObjTrigger2, remove itself       |
#include "platform/switching.h"

#include <fmt/format.h>

#include <string_view>

namespace mk {

namespace story_rows {
// A member that removes itself still acts on every report until the end of the frame: two colliders
// entering in one step both fire it, with the same result as one.
inline constexpr Reach kEnter{.hook = Hook::Enter};
inline constexpr Reach kStay{.hook = Hook::Stay};
inline constexpr Reach kUse{.hook = Hook::Stay, .use = Use::Held};
}  // namespace story_rows

// clang-format off
inline constexpr SwitchRow kNewTrigger          {story_rows::kEnter,     {On("ObjTrigger"), On("ObjTrigger2"), RemoveSelf}};
inline constexpr SwitchRow kNewTrigger2         {story_rows::kUse,       {On("ObjTrigger"), On("ObjTrigger2"), RemoveSelf}};
inline constexpr SwitchRow kNewTrigger2a        {story_rows::kUse,       {On("ObjTrigger"), Off("ObjTrigger2")}};
inline constexpr SwitchRow kNewTrigger3         {story_rows::kEnter,     {On("ObjTrigger"), On("ObjTrigger2"), On("ObjTrigger3")}};
inline constexpr SwitchRow kNewTrigger3T        {story_rows::kStay,      {On("ObjTrigger"), On("ObjTrigger1"), On("ObjTrigger2"), RemoveSelf}};
inline constexpr SwitchRow kNewTriggerEnd       {story_rows::kEnter,     {Off("ObjTrigger"), RemoveSelf}};
inline constexpr SwitchRow kNewTriggerEndSound  {story_rows::kEnter,     {Off("ObjTrigger")}};
inline constexpr SwitchRow kNewTriggerExp       {story_rows::kUse,       {Off("ObjTrigger"), On("ObjTrigger1"), On("ObjTrigger2"), On("ObjTrigger3"), On("ObjTrigger4")}};
inline constexpr SwitchRow kNewTriggerFalse     {kPlayerUseHeld,         {Off("ObjTrigger"), RemoveSelf}};
inline constexpr SwitchRow kNewTriggerFinal     {story_rows::kUse,       {Off("ObjTrigger"), On("ObjTrigger1"), On("ObjTrigger2")}};
inline constexpr SwitchRow kNewTriggerKey       {kPlayerUseHeld,         {On("ObjTrigger"), On("ObjTrigger1"), On("ObjTrigger2"), RemoveSelf}};
inline constexpr SwitchRow kNewTriggerKey1      {kPlayerUseHeld,         {Off("ObjTrigger"), Off("ObjTrigger1")}};
inline constexpr SwitchRow kNewTriggerKeyOBJ    {story_rows::kEnter,     {On("ObjTrigger"), RemoveSelf}};
inline constexpr SwitchRow kNewTriggerObjective3{story_rows::kEnter,     {On("ObjTrigger"), On("ObjTrigger2"), RemoveSelf}};
inline constexpr SwitchRow kNewTriggerSoldier   {story_rows::kUse,       {Off("ObjTrigger"), On("ObjTrigger2")}};
inline constexpr SwitchRow kNewTriggerTF        {story_rows::kEnter,     {On("ObjTrigger"), Off("ObjTrigger2"), On("ObjTrigger3")}};
inline constexpr SwitchRow kNewTriggerTF2       {story_rows::kEnter,     {On("ObjTrigger"), Off("ObjTrigger2"), On("ObjTrigger3"), On("ObjTrigger4")}};
inline constexpr SwitchRow kNew2TriggerSoldier  {kPlayerUseHeld,         {Off("ObjTrigger"), On("ObjTrigger2"), RemoveSelf}};
// clang-format on

// The fields are declared `ObjTrigger` first, then by their number.
constexpr bool inNumberOrder(const SwitchFields& f) {
  if (f.count == 0 || f.names[0] != "ObjTrigger") return false;
  for (int i = 1; i < f.count; ++i)
    if (f.names[i] <= f.names[i - 1]) return false;
  return true;
}

// The one algorithm of the family is the shared switch volume: on its hook, the row's tests, then
// its steps.
template <class Self, const SwitchRow& Row>
class StoryTrigger : public SwitchVolume<Self, Row> {
  static_assert(inNumberOrder(Row.steps.fields()), "a story trigger declares ObjTrigger first, then by number");

 public:
  static void declare(Declare<Self>& d) {
    SwitchVolume<Self, Row>::declare(d);
    d.about(fmt::format(
        "A story trigger along the player's way: when {}, it {}.{} Levels chain their events this way: the "
        "next trigger, a subtitle, a barrier start inactive and a trigger activates them.",
        reachWords(Row.reach), switchListWords(Row.steps),
        Row.reach.tag.empty() ? " Any collider fires it, not only the player's: an enemy walking ahead fires it first." : ""));
    d.example(fmt::format(R"([ {{ "id": "trigger", "position": [0, 1, 5], "collider": {{ "box": [4, 2, 1], "trigger": true }},
    "components": [ {{ "type": "{}", "ObjTrigger": "next" }} ] }},
  {{ "id": "next", "active": false }} ])",
                          d.name()));
  }
};

class NewTrigger final : public StoryTrigger<NewTrigger, kNewTrigger> {};
class NewTrigger2 final : public StoryTrigger<NewTrigger2, kNewTrigger2> {};
class NewTrigger2a final : public StoryTrigger<NewTrigger2a, kNewTrigger2a> {};
class NewTrigger3 final : public StoryTrigger<NewTrigger3, kNewTrigger3> {};
class NewTrigger3T final : public StoryTrigger<NewTrigger3T, kNewTrigger3T> {};
class NewTriggerEnd final : public StoryTrigger<NewTriggerEnd, kNewTriggerEnd> {};
class NewTriggerEndSound final : public StoryTrigger<NewTriggerEndSound, kNewTriggerEndSound> {};
class NewTriggerExp final : public StoryTrigger<NewTriggerExp, kNewTriggerExp> {};
class NewTriggerFalse final : public StoryTrigger<NewTriggerFalse, kNewTriggerFalse> {};
class NewTriggerFinal final : public StoryTrigger<NewTriggerFinal, kNewTriggerFinal> {};
class NewTriggerKey final : public StoryTrigger<NewTriggerKey, kNewTriggerKey> {};
class NewTriggerKey1 final : public StoryTrigger<NewTriggerKey1, kNewTriggerKey1> {};
class NewTriggerKeyOBJ final : public StoryTrigger<NewTriggerKeyOBJ, kNewTriggerKeyOBJ> {};
class NewTriggerObjective3 final : public StoryTrigger<NewTriggerObjective3, kNewTriggerObjective3> {};
class NewTriggerSoldier final : public StoryTrigger<NewTriggerSoldier, kNewTriggerSoldier> {};
class NewTriggerTF final : public StoryTrigger<NewTriggerTF, kNewTriggerTF> {};
class NewTriggerTF2 final : public StoryTrigger<NewTriggerTF2, kNewTriggerTF2> {};
class New2TriggerSoldier final : public StoryTrigger<New2TriggerSoldier, kNew2TriggerSoldier> {};

}  // namespace mk
