#pragma once
// Look-and-use objectives: on the player's view, a ray of 5 units straight ahead every frame. While it
// rests on an object with the class's tag the hand icon is shown; holding "Use" takes the object: a
// sound at the view, the object destroyed, the icon hidden and onDie invoked.
//
// | Class             | Tag taken   | Sound field |
// |-------------------|-------------|-------------|
// | `FuseRaycast`     | "Fuse"      | `fuseSound` |
// | `MissionRaycast`  | "Objective" | `objSound`  |
// | `ObjectiveScript` | "Objective" | `objSound`  |
#include "platform/declare.h"

#include <fmt/format.h>
#include <string>
#include <string_view>

namespace mk {

struct LookRow {
  std::string_view tag;
  std::string_view soundField;  // the level data's name of the sound field
};

inline constexpr float kLookReach = 5.0f;

inline constexpr LookRow kFuseRaycast{"Fuse", "fuseSound"};
inline constexpr LookRow kMissionRaycast{"Objective", "objSound"};
inline constexpr LookRow kObjectiveScript{"Objective", "objSound"};

class LookAndUse : public Component {
 public:
  EventHook onDie;
  Sound takenSound;  // declared under the row's sound field name
  ObjectRef handIconObject;

  void onFrame() override;

 protected:
  explicit LookAndUse(const LookRow& row) : row_(row) {}

 private:
  const LookRow& row_;
};

template <class Self, const LookRow& Row>
class LookAndUseOf : public LookAndUse {
 public:
  LookAndUseOf() : LookAndUse(Row) {}
  static void declare(Declare<Self>& d) {
    d.about(fmt::format("A look-and-use objective, on the player's view (the MainCamera's object): every frame it casts a ray of "
                        "{} units straight ahead; while the ray rests on an object tagged \"{}\" it shows handIconObject, and "
                        "holding \"Use\" then takes that object: its sound plays at the view, the object is destroyed, the icon "
                        "is hidden and onDie is invoked. Wire onDie to the increment of the counter that counts \"{}\".",
                        kLookReach, Row.tag, Row.tag))
        .tag(std::string(Row.tag), TagRole::ActsOn, "the ray takes the objects that carry it")
        .example(fmt::format(
            R"([ {{ "id": "player", "tag": "Player", "collider": {{ "capsule": {{ "radius": 0.4, "height": 1.8 }} }},
    "components": [ {{ "type": "Player" }} ],
    "children": [ {{ "id": "view", "position": [0, 0.7, 0],
                    "components": [ {{ "type": "MainCamera", "player": "player" }},
                                    {{ "type": "{}", "{}": "take.wav", "handIconObject": "hand" }} ] }} ] }},
  {{ "id": "hand", "active": false, "components": [ {{ "type": "Image", "picture": "hand.png" }} ] }},
  {{ "id": "thing", "tag": "{}", "position": [0, 1.7, 3], "collider": {{ "box": [0.5, 0.5, 0.5] }} }} ])",
            d.name(), Row.soundField, Row.tag));
    d.field("onDie", &Self::onDie).doc("Invoked once for each object taken.");
    d.field(std::string(Row.soundField), &Self::takenSound).doc("Played at the view for each object taken.");
    d.field("handIconObject", &Self::handIconObject)
        .doc("The hand icon: shown while the ray rests on something to take, hidden otherwise.")
        .skipsIfEmpty("no icon is shown");
  }
};

class FuseRaycast final : public LookAndUseOf<FuseRaycast, kFuseRaycast> {};
class MissionRaycast final : public LookAndUseOf<MissionRaycast, kMissionRaycast> {};
class ObjectiveScript final : public LookAndUseOf<ObjectiveScript, kObjectiveScript> {};

}  // namespace mk
