/*
 * Splits each door into a request side and a motion side that meet in one flag, `open`. A use
 * request goes through `use()`, which applies the lock test, while an enemy entering a sliding
 * door's volume changes the flag directly. `onFrame` then eases the moving part toward the end
 * that the flag names. `Door` holds the shared state and steps; the two concrete classes add their
 * end positions, their message time and the public operation that the interaction ray calls. The
 * first frame has to come before any motion, since it prepares what the later frames rely on.
 */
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
  // The end the door is heading for, not where it is now. A change halfway through a movement
  // turns the door round from its current place, because each frame eases from there.
  bool open = false;
  Ref<AudioSource> myFx;
  // One member under two level-data names: each class's `declare` binds it to its own, so shared
  // code can play it without knowing which door it has.
  Sound moveSound;  // `doorSound` or `doorUpSound`
  Sound lockedDoorSound;
  bool isLocked = false;
  std::string doorName;
  ObjectRef lockedText;
  Ref<Player> player;

  // True when the door may move: unlocked, or the player holds a key named exactly `doorName`.
  bool unlockedForPlayer() const;

 protected:
  // `Door` has no first-frame hook of its own, so each concrete door must call this from its
  // `onFirstFrame`, as `DoorScript` does.
  void keepPlayer();
  // The use request: a locked door without its key only sounds and shows its message.
  void use();
  // Left to the concrete class because only the swinging door takes its time from level data.
  // Shared code asks through this call and needs no case for the kind of door.
  virtual double messageSeconds() const = 0;
  Sequence TextActive();
  // Fraction of the remaining way covered this frame, an ease-out that never overshoots.
  double easeFraction(float rate) const;
};

class DoorScript final : public Door {
 public:
  // Both angles are absolute local yaws, not offsets from how the object was placed. With the
  // defaults, a closed door placed at a yaw of 30 degrees eases round to 0 once the frames start.
  float doorOpenAngle = 90;
  float doorCloseAngle = 0;
  // The step shrinks with the angle left: with 2 at 60 frames a second, the first frame of a 90
  // degree swing turns about 3 degrees, and later ones turn less and less.
  float smooth = 2;
  float textDisplayTime = 0;

  // The ray's table in drawers.cpp takes this address as a template argument of type `void
  // (DoorScript::*)()`. C++ does not convert a base-class member pointer there, so each door needs
  // its own public wrapper, without parameters or result.
  void ChangeDoorState() { use(); }
  void onFirstFrame() override { keepPlayer(); }
  void onFrame() override;

  // `&DoorScript::open` has the type `bool Door::*`, since the member is inherited. Naming the
  // value type, as in `field<bool>`, covers that difference; the floats declared in this class go
  // without it.
  static void declare(Declare<DoorScript>& d) {
    // In the example the collider is 1 wide and centred at x 0.5, so it spans 0 to 1 from the
    // object's origin. The object turns about that origin, which puts the hinge at the edge of the
    // leaf.
    d.about(
         "A swinging door: turns its own object about its local vertical axis between doorCloseAngle and "
         "doorOpenAngle, easing out. The player opens and closes it by looking at it (the interaction ray, "
         "InteractionScript on the player's view, reaches 3 units: stand close) and pressing \"Use\". With isLocked it moves "
         "only while the player carries a key whose name is exactly doorName (a KeyPickup's itemName, letter "
         "case included; keys are never used up); without the key it stays put, plays lockedDoorSound and shows "
         "lockedText for textDisplayTime seconds.")
        .tag("Door", TagRole::Carries, "the interaction ray calls ChangeDoorState on a collider tagged \"Door\"")
        .example(R"([
  { "id": "player", "tag": "Player", "position": [0, 1, 0], "collider": { "capsule": { "radius": 0.4, "height": 1.8 } },
    "components": [ { "type": "Player" } ],
    "children": [ { "id": "view", "position": [0, 0.7, 0],
                    "components": [ { "type": "MainCamera", "player": "player" }, { "type": "InteractionScript" } ] } ] },
  { "id": "redKey", "tag": "Usable", "position": [1.5, 1, 1.5], "collider": { "box": [0.3, 0.3, 0.3] },
    "components": [ { "type": "KeyPickup", "itemName": "RedKey" } ] },
  { "id": "lockedMsg", "active": false, "components": [ { "type": "Text", "text": "The door is locked" } ] },
  { "id": "door", "tag": "Door", "position": [0, 1, 2.5], "collider": { "box": [1, 2, 0.1], "center": [0.5, 0, 0] },
    "components": [ { "type": "AudioSource" },
                    { "type": "DoorScript", "myFx": "door", "doorSound": "door_open.wav", "lockedDoorSound": "door_locked.wav",
                      "isLocked": true, "doorName": "RedKey", "lockedText": "lockedMsg", "textDisplayTime": 2 } ] } ])")
        .field<bool>("open", &DoorScript::open)
        .doc("Whether the door is open or heading for open; level data may start it open. Each use flips it.")
        .field("doorOpenAngle", &DoorScript::doorOpenAngle)
        .doc("The local rotation about the vertical axis when open.")
        .unit("degrees")
        .field("doorCloseAngle", &DoorScript::doorCloseAngle)
        .doc("The local rotation about the vertical axis when closed.")
        .unit("degrees")
        .field("smooth", &DoorScript::smooth)
        .doc(
            "How fast the swing eases: the share of the remaining angle covered each second (2: about 3 % a "
            "frame at 60 frames a second).")
        .unit("1/s")
        .field<Ref<AudioSource>>("myFx", &DoorScript::myFx)
        .doc("The audio source that plays the door's sounds, usually on the door's own object.")
        .skipsIfEmpty("the door is silent")
        .field<Sound>("doorSound", &DoorScript::moveSound)
        .doc("Played once on each open and each close.")
        .field<Sound>("lockedDoorSound", &DoorScript::lockedDoorSound)
        .doc("Played once on each use without the key.")
        .field<bool>("isLocked", &DoorScript::isLocked)
        .doc("The door needs the key named doorName. It stays locked: every use tests for the key again.")
        .field<std::string>("doorName", &DoorScript::doorName)
        .doc("The name of the key that opens a locked door: a KeyPickup's itemName, matched exactly.")
        .locks("isLocked")
        .field<ObjectRef>("lockedText", &DoorScript::lockedText)
        .doc(
            "The locked message (an object that starts inactive, with a Text): activated on a use without the "
            "key, deactivated after textDisplayTime or at once by a use that opens the door.")
        .skipsIfEmpty("a use without the key shows no message")
        .field("textDisplayTime", &DoorScript::textDisplayTime)
        .doc("How long lockedText stays on screen after a use without the key (0: one frame).")
        .unit("s")
        .field<Ref<Player>>("player", &DoorScript::player, Visibility::Private)
        .op("ChangeDoorState", &DoorScript::ChangeDoorState)
        .doc(
            "The use request that the interaction ray sends: opens or closes the door, or, locked without its "
            "key, plays the locked sound and shows the message.");
  }

 private:
  double messageSeconds() const override { return textDisplayTime; }
};

// Enemies push sliding doors both ways, locked or not.
inline constexpr Reach kFleshEnters{.hook = Hook::Enter, .tag = "Flesh"};

class DoorUpScript final : public Reachable<Door> {
 public:
  // The list of names given with `direction` in `declare` follows this order, so the two have to
  // change together.
  enum class OpenDirection : int { x = 0, y = 1, z = 2 };

  OpenDirection direction = OpenDirection::y;
  // In the example below the body is 3 high and slides along y, so the default of 3 lifts it by
  // exactly its own height.
  float openDistance = 3;
  float openSpeed = 2;
  // Separate from the door's own object, so the trigger volume stays in place while the body
  // slides.
  ObjectRef doorBody;
  // The fixed reference for both ends of the slide. With the defaults, a body that starts at local
  // (0, 0, 0) opens to (0, 3, 0); measuring from here keeps repeated uses from adding up.
  Vec3 defaultDoorPosition{0};

  // The filter given here decides which colliders lead to `reached`: entering ones tagged "Flesh".
  DoorUpScript() : Reachable(kFleshEnters) {}
  void ChangeDoorUpState() { use(); }
  void onFirstFrame() override;
  void onFrame() override;

  static void declare(Declare<DoorUpScript>& d) {
    // The example's volume is 1 deep and the body 0.2, so an enemy meets the volume 0.4 before the
    // body's face.
    d.about(
         "A sliding door: moves doorBody (a child object, the moving part) along one local axis by openDistance "
         "and back, easing out. The player opens and closes it by looking at it (the interaction ray, "
         "InteractionScript on the player's view, reaches 3 units) and pressing \"Use\"; locked, it needs a key "
         "named exactly doorName (a KeyPickup's itemName), and without it plays lockedDoorSound and shows "
         "lockedText for 2 s. An enemy (tagged \"Flesh\") walking into its trigger volume opens or closes it, "
         "locked or not.")
        .tag("DoorUp", TagRole::Carries, "the interaction ray calls ChangeDoorUpState on a collider tagged \"DoorUp\"")
        .tag("Flesh", TagRole::Reacts, "an enemy entering its trigger volume toggles it")
        .volume("an enemy (tagged \"Flesh\") entering it toggles the door")
        .example(R"([ { "id": "gate", "tag": "DoorUp", "position": [0, 1.5, 4], "collider": { "box": [2, 3, 1], "trigger": true },
    "components": [ { "type": "AudioSource" },
                    { "type": "DoorUpScript", "myFx": "gate", "doorUpSound": "gate.wav", "doorBody": "gateBody" } ],
    "children": [ { "id": "gateBody", "collider": { "box": [2, 3, 0.2] } } ] } ])")
        .field<Ref<AudioSource>>("myFx", &DoorUpScript::myFx)
        .doc("The audio source that plays the door's sounds.")
        .skipsIfEmpty("the door is silent")
        .field<Sound>("doorUpSound", &DoorUpScript::moveSound)
        .doc("Played once on each open and each close.")
        .field<Sound>("lockedDoorSound", &DoorUpScript::lockedDoorSound)
        .doc("Played once on each use without the key.")
        .field<bool>("isLocked", &DoorUpScript::isLocked)
        .doc("The door needs the key named doorName; every use tests for it again.")
        .field<std::string>("doorName", &DoorUpScript::doorName)
        .doc("The name of the key that opens a locked door: a KeyPickup's itemName, matched exactly.")
        .locks("isLocked")
        .field<ObjectRef>("lockedText", &DoorUpScript::lockedText)
        .doc("The locked message (an object that starts inactive): shown for 2 s after a use without the key.")
        .skipsIfEmpty("a use without the key shows no message")
        .field("direction", &DoorUpScript::direction, {"x", "y", "z"})
        .doc("The local axis (of doorBody's parent) that the body slides along.")
        .field("openDistance", &DoorUpScript::openDistance)
        .doc("How far the body slides from where it starts when open.")
        .unit("units")
        .field("openSpeed", &DoorUpScript::openSpeed)
        .doc("How fast the slide eases: the share of the remaining way covered each second.")
        .unit("1/s")
        .field("doorBody", &DoorUpScript::doorBody)
        .doc("The moving part; where it is at the first frame is the closed position.")
        .skipsIfEmpty("the door never moves (its sounds and message still work)")
        .field<bool>("open", &DoorUpScript::open, Visibility::Private)
        .privateField("defaultDoorPosition", &DoorUpScript::defaultDoorPosition)
        .field<Ref<Player>>("player", &DoorUpScript::player, Visibility::Private)
        .op("ChangeDoorUpState", &DoorUpScript::ChangeDoorUpState)
        .doc(
            "The use request that the interaction ray sends: opens or closes the door, or, locked without its "
            "key, plays the locked sound and shows the message.");
  }

 private:
  // Goes round `use()`, so no key is asked for. Each entry flips the flag: if a second enemy
  // enters after the first has opened the door, it closes again.
  void reached(Collider&) override { open = !open; }
  // The sliding door has no setting for how long its message stays.
  double messageSeconds() const override { return 2.0; }
};

}  // namespace mk
