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
    d.template field<EventHook>("onDie", &Self::onDie);
    d.template field<Sound>(std::string(Row.soundField), &Self::takenSound);
    d.template field<ObjectRef>("handIconObject", &Self::handIconObject);
  }
};

class FuseRaycast final : public LookAndUseOf<FuseRaycast, kFuseRaycast> {};
class MissionRaycast final : public LookAndUseOf<MissionRaycast, kMissionRaycast> {};
class ObjectiveScript final : public LookAndUseOf<ObjectiveScript, kObjectiveScript> {};

}  // namespace mk
