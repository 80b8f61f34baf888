#pragma once
// The use prompt and drawers. `InteractionScript` on the player's view casts a 3-unit ray every
// frame, shows the hand icon while it rests on something usable and, on a press of "Use", acts on
// what it hit by its tag:
//
// | Tag         | Hand icon | On a press of "Use"                       |
// |-------------|-----------|-------------------------------------------|
// | "Door"      | yes       | `DoorScript::ChangeDoorState`             |
// | "DoorUp"    | yes       | `DoorUpScript::ChangeDoorUpState`         |
// | "Drawer"    | yes       | `Drawer::changeState`                     |
// | "Radio"     | yes       | `Radio::ChangeRadioState`                 |
// | "Objective" | yes       | nothing here (the look-and-use objectives) |
// | any other   | unchanged | nothing                                   |
//
// `ShowUseIcon` shows the icon while the player stands in its volume. `Drawer` slides at constant
// speed between two world positions in physics steps; `DrawerScript` hands its state to an animator.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/declare.h"
#include "platform/switching.h"

namespace mk {

class InteractionScript final : public Component {
 public:
  static constexpr float kReach = 3.0f;

  ObjectRef handIconObject;
  ObjectRef Crosshair;

  void onFrame() override;

  static void declare(Declare<InteractionScript>& d) {
    d.about(
         "The interaction ray, on the player's view (the MainCamera's object). Every frame it casts a ray of 3 "
         "units straight ahead; on an object tagged \"Door\", \"DoorUp\", \"Drawer\", \"Radio\" or "
         "\"Objective\" it shows handIconObject and hides Crosshair, and a press of \"Use\" then calls "
         "DoorScript.ChangeDoorState, DoorUpScript.ChangeDoorUpState, Drawer.changeState or "
         "Radio.ChangeRadioState on the collider's own object (\"Objective\" only shows the icon). Hitting "
         "nothing shows Crosshair and hides the icon; anything else leaves both as they were.")
        .tag("Door", TagRole::ActsOn, "opens and closes the DoorScript hit")
        .tag("DoorUp", TagRole::ActsOn, "opens and closes the DoorUpScript hit")
        .tag("Drawer", TagRole::ActsOn, "opens and closes the Drawer hit")
        .tag("Radio", TagRole::ActsOn, "plays the Radio hit")
        .tag("Objective", TagRole::ActsOn, "shows the hand icon only")
        .example(R"([ { "id": "player", "tag": "Player", "collider": { "capsule": { "radius": 0.4, "height": 1.8 } },
    "components": [ { "type": "Player" } ],
    "children": [ { "id": "view", "position": [0, 0.7, 0],
                    "components": [ { "type": "MainCamera", "player": "player" },
                                    { "type": "InteractionScript", "handIconObject": "hand", "Crosshair": "crosshair" } ] } ] },
  { "id": "hand", "active": false, "components": [ { "type": "Image", "picture": "hand.png" } ] },
  { "id": "crosshair", "components": [ { "type": "Image", "picture": "crosshair.png" } ] } ])")
        .field("handIconObject", &InteractionScript::handIconObject)
        .doc("Shown while the ray rests on something usable.")
        .skipsIfEmpty("no hand icon is shown")
        .field("Crosshair", &InteractionScript::Crosshair)
        .doc("Shown while it does not.")
        .skipsIfEmpty("no crosshair is shown");
  }
};

class ShowUseIcon final : public PlayerCrossing<Component> {
 public:
  ObjectRef handIconObject;

  void onFirstFrame() override { deactivate(handIconObject); }

  static void declare(Declare<ShowUseIcon>& d) {
    d.about(
         "Shows the hand icon while the player stands in its trigger volume (around a lever or a switch worked "
         "with \"Use\"): hidden at the first frame, shown when the player enters, hidden when the player leaves.")
        .volume("the player entering and leaving it shows and hides the icon")
        .tag("Player", TagRole::Reacts, "only the player's collider crossing its edge counts")
        .example(R"([ { "id": "zone", "position": [0, 1.5, 3], "collider": { "box": [4, 3, 4], "trigger": true },
    "components": [ { "type": "ShowUseIcon", "handIconObject": "useIcon" } ] },
  { "id": "useIcon", "components": [ { "type": "Image", "picture": "use.png" } ] } ])")
        .field("handIconObject", &ShowUseIcon::handIconObject)
        .doc("The icon shown while the player is inside.")
        .skipsIfEmpty("nothing is shown");
  }

 private:
  void entered() override { activate(handIconObject); }
  void left() override { deactivate(handIconObject); }
};

class Drawer final : public Component {
 public:
  // Closer than this to its end position a drawer counts as there and is not moved.
  static constexpr float kRest = 0.01f;
  // Relative rounding slack when comparing distances of positions near that size.
  static constexpr float kRounding = 1e-5f;

  Vec3 positionClosed{0};
  Vec3 positionOpen{0};
  bool isOpen = false;
  float openDistance = 0;
  float openSpeed = 0;
  Vec3 openDirection{0};

  void changeState() { isOpen = !isOpen; }
  void openDrawer() { isOpen = true; }
  void closeDrawer() { isOpen = false; }
  void onFirstFrame() override;
  void onPhysicsStep() override;

  // The starting state and the two numbers are the level data's; the positions are worked out.
  static void declare(Declare<Drawer>& d) {
    d.about(
         "A drawer that slides along its object's forward axis at a constant speed, in physics steps, between "
         "where it starts and openDistance further out (or in, when it starts open). The interaction ray "
         "toggles it when the player looks at it and presses \"Use\".")
        .tag("Drawer", TagRole::Carries, "the interaction ray calls changeState on a collider tagged \"Drawer\"")
        .example(R"([ { "id": "drawer1", "tag": "Drawer", "position": [0, 1, 2], "collider": { "box": [0.6, 0.3, 0.5] },
    "components": [ { "type": "Drawer", "openSpeed": 0.5, "openDistance": 0.4 } ] } ])")
        .privateField("positionClosed", &Drawer::positionClosed)
        .privateField("positionOpen", &Drawer::positionOpen)
        .field("isOpen", &Drawer::isOpen)
        .doc("Whether it is open or heading for open; it starts where it is, open or closed.")
        .field("openDistance", &Drawer::openDistance)
        .doc("How far it slides, along its forward axis.")
        .unit("units")
        .field("openSpeed", &Drawer::openSpeed)
        .doc("How fast it slides; 0 never moves it.")
        .unit("units/s")
        .privateField("openDirection", &Drawer::openDirection)
        .op("changeState", &Drawer::changeState)
        .doc("Opens a closed drawer, closes an open one (the interaction ray's use).")
        .op("openDrawer", &Drawer::openDrawer)
        .doc("Opens it.")
        .op("closeDrawer", &Drawer::closeDrawer)
        .doc("Closes it.");
  }
};

class DrawerScript final : public Component {
 public:
  Ref<Animator> newAnimator;
  bool open = false;
  Ref<AudioSource> myFx;
  Sound doorSound;

  void ChangeDrawerState();
  void onFirstFrame() override { newAnimator = Ref<Animator>(&object()); }
  void onFrame() override;

  static void declare(Declare<DrawerScript>& d) {
    d.about(
         "A drawer or chest moved by an animation: every frame it sets the bool \"isOpen\" of the Animator on "
         "its own object to its state. ChangeDrawerState (wired from an event hook, a SimplePickup's onDie say) "
         "flips the state and plays doorSound.")
        .needs("Animator")
        .example(R"([ { "id": "chest", "components": [ { "type": "Animator" }, { "type": "AudioSource" },
                                 { "type": "DrawerScript", "myFx": "chest", "doorSound": "creak.wav" } ] } ])")
        .privateField("newAnimator", &DrawerScript::newAnimator)
        .field("open", &DrawerScript::open)
        .doc("Whether it is open; the Animator's \"isOpen\" follows it.")
        .field("myFx", &DrawerScript::myFx)
        .doc("The audio source that plays doorSound.")
        .skipsIfEmpty("it is silent")
        .field("doorSound", &DrawerScript::doorSound)
        .doc("Played on each change.")
        .op("ChangeDrawerState", &DrawerScript::ChangeDrawerState)
        .doc("Opens or closes it, with its sound.");
  }
};

}  // namespace mk
