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

#include <fmt/format.h>

namespace mk {

struct UseVolumeRow {
  Reach reach;
  bool sound;  // plays `pickupSound` at the switch before the steps
  SwitchList steps;
  std::string_view what;  // for the class reference: what it is in a level
};

// Every member acts while a collider stays in its volume and "Use" is held; those that remove
// themselves act once, so later reports of the same frame do nothing.
inline constexpr Reach kUseHeld{.hook = Hook::Stay, .use = Use::Held};
inline constexpr Reach kPlayerUseHeldOnce{.hook = Hook::Stay, .use = Use::Held, .tag = "Player", .once = true};
inline constexpr Reach kAnyUseHeldOnce{.hook = Hook::Stay, .use = Use::Held, .once = true};
// DestroyWall's targets go this long after the first step that acts; holding on never postpones it.
inline constexpr double kWallDelay = 10.0;

inline constexpr UseVolumeRow kLeverPickUp{.reach = kPlayerUseHeldOnce,
                                           .sound = true,
                                           .steps = {Off("ObjTrigger"), RemoveSelf},
                                           .what = "A lever lying about, taken to hand (the hint that it is missing goes)."};
inline constexpr UseVolumeRow kLeverSwitch{.reach = kPlayerUseHeldOnce,
                                           .sound = false,
                                           .steps = {On("ObjTrigger"), Off("ObjTrigger1"), RemoveSelf},
                                           .what = "A lever worked by standing at it: say, a bridge appears and a barrier goes."};
inline constexpr UseVolumeRow kLeverSwitchTrue{.reach = kPlayerUseHeldOnce,
                                               .sound = false,
                                               .steps = {On("ObjTrigger"), On("ObjTrigger2"), On("ObjTrigger3"), On("ObjTrigger4"),
                                                         On("ObjTrigger5"), On("ObjTrigger6"), On("ObjTrigger7"), RemoveSelf},
                                               .what = "A main switch that turns on up to seven things (lights, say)."};
inline constexpr UseVolumeRow kFlashlight{
    .reach = kAnyUseHeldOnce,
    .sound = true,
    .steps = {On("ObjTrigger"), Off("ObjTrigger2"), RemoveSelf},
    .what = "A flashlight to take: its beam comes on and the darkness hint goes. Any collider, not only the player's, takes it."};
inline constexpr UseVolumeRow kGunObjective{
    .reach = kPlayerUseHeldOnce,
    .sound = false,
    .steps = {On("ObjTrigger"), On("ObjTrigger1"), On("ObjTrigger2"), On("ObjTrigger3"), Off("ObjTrigger4"), RemoveSelf},
    .what = "A gun to take: the weapon's displays and the next objective come on."};
inline constexpr UseVolumeRow kDestroyWall{
    .reach = kUseHeld,
    .sound = false,
    .steps = {On("ObjTrigger"), Destroy("ObjTrigger", kWallDelay), Destroy("Obj2Trigger", kWallDelay)},
    .what =
        "A breakable wall: dust shows, and 10 s after the first use the dust and the wall are destroyed. Any collider inside it "
        "with \"Use\" held works it, and it stays."};

// A switch volume that may sound first.
template <class Self, const UseVolumeRow& Row>
class UseVolume : public SwitchVolume<Self, Row> {
 public:
  Sound pickupSound;

  static void declare(Declare<Self>& d) {
    if constexpr (Row.sound) d.field("pickupSound", &Self::pickupSound).doc("Played where it stands when it is worked.");
    SwitchVolume<Self, Row>::declare(d);
    d.about(fmt::format("{} Worked when {}: it {}{}.", Row.what, reachWords(Row.reach), Row.sound ? "plays pickupSound, " : "",
                        switchListWords(Row.steps)));
    d.example(fmt::format(R"([ {{ "id": "switch", "position": [0, 1, 3], "collider": {{ "box": [1.5, 2, 1.5], "trigger": true }},
    "components": [ {{ "type": "{}", "{}": "target" }} ] }},
  {{ "id": "target", "active": false }} ])",
                          d.name(), SwitchVolume<Self, Row>::kFields.names[0]));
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
    d.about(
         "A radio: the interaction ray (InteractionScript on the player's view) calls ChangeRadioState when the "
         "player looks at it within 3 units and presses \"Use\"; each use plays radioSound again, over a play "
         "still running.")
        .tag("Radio", TagRole::Carries, "the interaction ray uses a collider tagged \"Radio\"")
        .example(R"([ { "id": "radio", "tag": "Radio", "position": [0, 1.2, 2], "collider": { "box": [0.5, 0.3, 0.3] },
    "components": [ { "type": "AudioSource" }, { "type": "Radio", "myFx": "radio", "radioSound": "news.wav" } ] } ])")
        .field("myFx", &Radio::myFx)
        .doc("The audio source that plays it.")
        .skipsIfEmpty("the radio is silent")
        .field("radioSound", &Radio::radioSound)
        .doc("Played once on each use.")
        .op("ChangeRadioState", &Radio::ChangeRadioState)
        .doc("Plays radioSound on myFx (the interaction ray's use).");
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
    d.about(
         "Bobs its object up and down around the height it starts at, one unit each way, every frame (a "
         "floating pickup, a beacon).")
        .field("maxSpeed", &UpDown::maxSpeed)
        .doc("How fast it bobs (radians of the sine per second of the game clock); 0 leaves it still.")
        .privateField("startPosition", &UpDown::startPosition);
  }
};

}  // namespace mk
