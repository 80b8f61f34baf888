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
    d.field("handIconObject", &InteractionScript::handIconObject).field("Crosshair", &InteractionScript::Crosshair);
  }
};

class ShowUseIcon final : public PlayerCrossing<Component> {
 public:
  ObjectRef handIconObject;

  void onFirstFrame() override { deactivate(handIconObject); }

  static void declare(Declare<ShowUseIcon>& d) { d.field("handIconObject", &ShowUseIcon::handIconObject); }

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
    d.privateField("positionClosed", &Drawer::positionClosed)
        .privateField("positionOpen", &Drawer::positionOpen)
        .field("isOpen", &Drawer::isOpen)
        .field("openDistance", &Drawer::openDistance)
        .field("openSpeed", &Drawer::openSpeed)
        .privateField("openDirection", &Drawer::openDirection)
        .op("changeState", &Drawer::changeState)
        .op("openDrawer", &Drawer::openDrawer)
        .op("closeDrawer", &Drawer::closeDrawer);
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
    d.privateField("newAnimator", &DrawerScript::newAnimator)
        .field("open", &DrawerScript::open)
        .field("myFx", &DrawerScript::myFx)
        .field("doorSound", &DrawerScript::doorSound)
        .op("ChangeDrawerState", &DrawerScript::ChangeDrawerState);
  }
};

}  // namespace mk
