#pragma once
// Switches and small interactables. The use-volume family acts while a collider stays in its
// trigger volume and "Use" is held: its sound at its own position, the activations and the
// deactivations in field order, then the last step.
//
// | Class             | Tag test | Sound         | Activates                                      | Deactivates   | Last step                          |
// |-------------------|----------|---------------|------------------------------------------------|---------------|------------------------------------|
// | `LeverPickUp`     | "Player" | `pickupSound` |                                                | `ObjTrigger`  | destroy itself                     |
// | `LeverSwitch`     | "Player" |               | `ObjTrigger`                                   | `ObjTrigger1` | destroy itself                     |
// | `LeverSwitchTrue` | "Player" |               | `ObjTrigger`, `ObjTrigger2` ... `ObjTrigger7`  |               | destroy itself                     |
// | `Flashlight`      | any      | `pickupSound` | `ObjTrigger`                                   | `ObjTrigger2` | destroy itself                     |
// | `GunObjective`    | "Player" |               | `ObjTrigger`, `ObjTrigger1` ... `ObjTrigger3`  | `ObjTrigger4` | destroy itself                     |
// | `DestroyWall`     | any      |               | `ObjTrigger`                                   |               | destroy `ObjTrigger`, `Obj2Trigger` in 10 s; stays |
//
// `Radio` plays its clip when the interaction ray uses it; `UpDown` bobs around its starting height.
#include "platform/audio.h"
#include "platform/declare.h"
#include "platform/host.h"
#include "platform/switching.h"

namespace mk {

struct UseVolumeRow {
  Reach reach;
  bool sound;  // plays `pickupSound` at the switch before the steps
  SwitchList steps;
};

// Every member acts while a collider stays in its volume and "Use" is held; those that remove
// themselves act once, so later reports of the same frame do nothing.
inline constexpr Reach kUseHeld{.hook = Hook::Stay, .use = Use::Held};
inline constexpr Reach kPlayerUseHeldOnce{.hook = Hook::Stay, .use = Use::Held, .tag = "Player", .once = true};
inline constexpr Reach kAnyUseHeldOnce{.hook = Hook::Stay, .use = Use::Held, .once = true};
// DestroyWall's targets go this long after the first step that acts; holding on never postpones it.
inline constexpr double kWallDelay = 10.0;

inline constexpr UseVolumeRow kLeverPickUp{
    .reach = kPlayerUseHeldOnce, .sound = true, .steps = {Off("ObjTrigger"), RemoveSelf}};
inline constexpr UseVolumeRow kLeverSwitch{
    .reach = kPlayerUseHeldOnce, .sound = false, .steps = {On("ObjTrigger"), Off("ObjTrigger1"), RemoveSelf}};
inline constexpr UseVolumeRow kLeverSwitchTrue{
    .reach = kPlayerUseHeldOnce, .sound = false,
    .steps = {On("ObjTrigger"), On("ObjTrigger2"), On("ObjTrigger3"), On("ObjTrigger4"), On("ObjTrigger5"),
              On("ObjTrigger6"), On("ObjTrigger7"), RemoveSelf}};
inline constexpr UseVolumeRow kFlashlight{
    .reach = kAnyUseHeldOnce, .sound = true, .steps = {On("ObjTrigger"), Off("ObjTrigger2"), RemoveSelf}};
inline constexpr UseVolumeRow kGunObjective{
    .reach = kPlayerUseHeldOnce, .sound = false,
    .steps = {On("ObjTrigger"), On("ObjTrigger1"), On("ObjTrigger2"), On("ObjTrigger3"), Off("ObjTrigger4"), RemoveSelf}};
inline constexpr UseVolumeRow kDestroyWall{
    .reach = kUseHeld, .sound = false,
    .steps = {On("ObjTrigger"), Destroy("ObjTrigger", kWallDelay), Destroy("Obj2Trigger", kWallDelay)}};

// A switch volume that may sound first.
template <class Self, const UseVolumeRow& Row>
class UseVolume : public SwitchVolume<Self, Row> {
 public:
  Sound pickupSound;

  static void declare(Declare<Self>& d) {
    if constexpr (Row.sound) d.template field<Sound>("pickupSound", &Self::pickupSound);
    SwitchVolume<Self, Row>::declare(d);
  }

 protected:
  void reached(Collider& other) override {
    // From a temporary source at the switch, so the sound outlives it.
    if constexpr (Row.sound) this->host().playAtPoint(pickupSound, this->object().position(), 1);
    SwitchVolume<Self, Row>::reached(other);
  }
};

class LeverPickUp final : public UseVolume<LeverPickUp, kLeverPickUp> {};
class LeverSwitch final : public UseVolume<LeverSwitch, kLeverSwitch> {};
class LeverSwitchTrue final : public UseVolume<LeverSwitchTrue, kLeverSwitchTrue> {};
class Flashlight final : public UseVolume<Flashlight, kFlashlight> {};
class GunObjective final : public UseVolume<GunObjective, kGunObjective> {};
class DestroyWall final : public UseVolume<DestroyWall, kDestroyWall> {};

class Radio final : public Component {
 public:
  Ref<AudioSource> myFx;
  Sound radioSound;

  // Each use starts the clip again on top of a play still running.
  void ChangeRadioState() {
    if (auto* fx = myFx.get()) fx->playOneShot(radioSound);
  }
  static void declare(Declare<Radio>& d) {
    d.field("myFx", &Radio::myFx).field("radioSound", &Radio::radioSound).op("ChangeRadioState", &Radio::ChangeRadioState);
  }
};

class UpDown final : public Component {
 public:
  int maxSpeed = 0;
  Vec3 startPosition{0};

  void onFirstFrame() override;
  void onFrame() override { MoveVertical(); }
  void MoveVertical();

  static void declare(Declare<UpDown>& d) {
    d.field("maxSpeed", &UpDown::maxSpeed).privateField("startPosition", &UpDown::startPosition);
  }
};

}  // namespace mk
