#pragma once
// Doors: a swinging leaf and a sliding body that the interaction ray opens and closes. A locked door
// opens only while the player holds a key of its exact `doorName`; without it the door stays put,
// plays its locked sound and shows its locked message for a while.
//
// | Class          | Use operation       | Sound field   | Message shown for | Motion each frame                   | Toggled by      |
// |----------------|---------------------|---------------|-------------------|-------------------------------------|-----------------|
// | `DoorScript`   | `ChangeDoorState`   | `doorSound`   | `textDisplayTime` | eases its local yaw to the end angle | the ray         |
// | `DoorUpScript` | `ChangeDoorUpState` | `doorUpSound` | 2 s               | eases `doorBody` along `direction`  | the ray, "Flesh" entering its volume |
#include "platform/audio.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/switching.h"

#include <string>

namespace mk {

// What both doors share: the lock test, the use request and the locked message.
class Door : public Component {
 public:
  bool open = false;
  Ref<AudioSource> myFx;
  Sound moveSound;  // `doorSound` or `doorUpSound`
  Sound lockedDoorSound;
  bool isLocked = false;
  std::string doorName;
  ObjectRef lockedText;
  Ref<Player> player;

  // True when the door may move: unlocked, or the player holds a key named exactly `doorName`.
  bool unlockedForPlayer() const;

 protected:
  void keepPlayer();
  // The use request: a locked door without its key only sounds and shows its message.
  void use();
  virtual double messageSeconds() const = 0;
  Sequence TextActive();
  // Fraction of the remaining way covered this frame, an ease-out that never overshoots.
  double easeFraction(float rate) const;
};

class DoorScript final : public Door {
 public:
  float doorOpenAngle = 90;
  float doorCloseAngle = 0;
  float smooth = 2;
  float textDisplayTime = 0;

  void ChangeDoorState() { use(); }
  void onFirstFrame() override { keepPlayer(); }
  void onFrame() override;

  static void declare(Declare<DoorScript>& d) {
    d.field<bool>("open", &DoorScript::open)
        .field("doorOpenAngle", &DoorScript::doorOpenAngle)
        .field("doorCloseAngle", &DoorScript::doorCloseAngle)
        .field("smooth", &DoorScript::smooth)
        .field<Ref<AudioSource>>("myFx", &DoorScript::myFx)
        .field<Sound>("doorSound", &DoorScript::moveSound)
        .field<Sound>("lockedDoorSound", &DoorScript::lockedDoorSound)
        .field<bool>("isLocked", &DoorScript::isLocked)
        .field<std::string>("doorName", &DoorScript::doorName)
        .field<ObjectRef>("lockedText", &DoorScript::lockedText)
        .field("textDisplayTime", &DoorScript::textDisplayTime)
        .field<Ref<Player>>("player", &DoorScript::player, Visibility::Private)
        .op("ChangeDoorState", &DoorScript::ChangeDoorState);
  }

 private:
  double messageSeconds() const override { return textDisplayTime; }
};

// Enemies push sliding doors both ways, locked or not.
inline constexpr Reach kFleshEnters{.hook = Hook::Enter, .tag = "Flesh"};

class DoorUpScript final : public Reachable<Door> {
 public:
  enum class OpenDirection : int { x = 0, y = 1, z = 2 };

  OpenDirection direction = OpenDirection::y;
  float openDistance = 3;
  float openSpeed = 2;
  ObjectRef doorBody;
  Vec3 defaultDoorPosition{0};

  DoorUpScript() : Reachable(kFleshEnters) {}
  void ChangeDoorUpState() { use(); }
  void onFirstFrame() override;
  void onFrame() override;

  static void declare(Declare<DoorUpScript>& d) {
    d.field<Ref<AudioSource>>("myFx", &DoorUpScript::myFx)
        .field<Sound>("doorUpSound", &DoorUpScript::moveSound)
        .field<Sound>("lockedDoorSound", &DoorUpScript::lockedDoorSound)
        .field<bool>("isLocked", &DoorUpScript::isLocked)
        .field<std::string>("doorName", &DoorUpScript::doorName)
        .field<ObjectRef>("lockedText", &DoorUpScript::lockedText)
        .field("direction", &DoorUpScript::direction, {"x", "y", "z"})
        .field("openDistance", &DoorUpScript::openDistance)
        .field("openSpeed", &DoorUpScript::openSpeed)
        .field("doorBody", &DoorUpScript::doorBody)
        .field<bool>("open", &DoorUpScript::open, Visibility::Private)
        .privateField("defaultDoorPosition", &DoorUpScript::defaultDoorPosition)
        .field<Ref<Player>>("player", &DoorUpScript::player, Visibility::Private)
        .op("ChangeDoorUpState", &DoorUpScript::ChangeDoorUpState);
  }

 private:
  void reached(Collider&) override { open = !open; }
  // The sliding door has no setting for how long its message stays.
  double messageSeconds() const override { return 2.0; }
};

}  // namespace mk
