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

#include <array>
#include <string_view>
#include <vector>

namespace mk {

class UseVolume : public Component {
 public:
  Sound pickupSound;
  ObjectRef ObjTrigger, ObjTrigger1, ObjTrigger2, ObjTrigger3, ObjTrigger4, ObjTrigger5, ObjTrigger6, ObjTrigger7;
  ObjectRef Obj2Trigger;

  void onTriggerStay(Collider& other) override;

  // A switch target: the level data's field name and the member it sets.
  struct Target {
    std::string_view field;
    ObjectRef UseVolume::*slot = nullptr;
  };
  enum class Last { DestroySelf, DestroyTargetsLater };
  struct Row {
    bool playerOnly;
    bool sound;
    std::array<Target, 7> activates;
    std::array<Target, 1> deactivates;
    Last last;
    std::array<Target, 2> later;  // destroyed kLaterDelay after the first step that acts
  };
  static constexpr double kLaterDelay = 10.0;

 protected:
  explicit UseVolume(const Row& row) : row_(row) {}
  // Every target the row names, once each, in declaration order.
  static std::vector<Target> fieldsOf(const Row& row);

 private:
  const Row& row_;
  bool gone_ = false;  // acted and destroyed itself: later reports of the same frame do nothing
};

// The switch targets the rows name.
namespace sw {
inline constexpr UseVolume::Target T{"ObjTrigger", &UseVolume::ObjTrigger};
inline constexpr UseVolume::Target T1{"ObjTrigger1", &UseVolume::ObjTrigger1};
inline constexpr UseVolume::Target T2{"ObjTrigger2", &UseVolume::ObjTrigger2};
inline constexpr UseVolume::Target T3{"ObjTrigger3", &UseVolume::ObjTrigger3};
inline constexpr UseVolume::Target T4{"ObjTrigger4", &UseVolume::ObjTrigger4};
inline constexpr UseVolume::Target T5{"ObjTrigger5", &UseVolume::ObjTrigger5};
inline constexpr UseVolume::Target T6{"ObjTrigger6", &UseVolume::ObjTrigger6};
inline constexpr UseVolume::Target T7{"ObjTrigger7", &UseVolume::ObjTrigger7};
inline constexpr UseVolume::Target W2{"Obj2Trigger", &UseVolume::Obj2Trigger};
}  // namespace sw

using UseLast = UseVolume::Last;
//                                                 tag test  sound  activates                                               deactivates  last step                     destroyed later
inline constexpr UseVolume::Row kLeverPickUp     {true,     true,  {},                                                     {sw::T},     UseLast::DestroySelf,         {}};
inline constexpr UseVolume::Row kLeverSwitch     {true,     false, {sw::T},                                                {sw::T1},    UseLast::DestroySelf,         {}};
inline constexpr UseVolume::Row kLeverSwitchTrue {true,     false, {sw::T, sw::T2, sw::T3, sw::T4, sw::T5, sw::T6, sw::T7}, {},          UseLast::DestroySelf,         {}};
inline constexpr UseVolume::Row kFlashlight      {false,    true,  {sw::T},                                                {sw::T2},    UseLast::DestroySelf,         {}};
inline constexpr UseVolume::Row kGunObjective    {true,     false, {sw::T, sw::T1, sw::T2, sw::T3},                        {sw::T4},    UseLast::DestroySelf,         {}};
inline constexpr UseVolume::Row kDestroyWall     {false,    false, {sw::T},                                                {},          UseLast::DestroyTargetsLater, {sw::T, sw::W2}};

template <class Self, const UseVolume::Row& R>
class UseVolumeOf : public UseVolume {
 public:
  UseVolumeOf() : UseVolume(R) {}
  static void declare(Declare<Self>& d) {
    if constexpr (R.sound) d.template field<Sound>("pickupSound", &Self::pickupSound);
    for (const Target& t : fieldsOf(R)) d.template field<ObjectRef>(std::string(t.field), static_cast<ObjectRef Self::*>(t.slot));
  }
};

class LeverPickUp final : public UseVolumeOf<LeverPickUp, kLeverPickUp> {};
class LeverSwitch final : public UseVolumeOf<LeverSwitch, kLeverSwitch> {};
class LeverSwitchTrue final : public UseVolumeOf<LeverSwitchTrue, kLeverSwitchTrue> {};
class Flashlight final : public UseVolumeOf<Flashlight, kFlashlight> {};
class GunObjective final : public UseVolumeOf<GunObjective, kGunObjective> {};
class DestroyWall final : public UseVolumeOf<DestroyWall, kDestroyWall> {};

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
