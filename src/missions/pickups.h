#pragma once
// Pickups: items the player takes by standing in their trigger volume and holding "Use" (a bomb by
// walking into it). Taking one disables its volume, plays its sound where it lies, invokes onDie
// (wired to the increment of its counter) and removes the item after its removal delay.
//
// | Class              | Taken on | "Use" | Sound field      | Extra step          | Removal delay |
// |--------------------|----------|-------|------------------|---------------------|---------------|
// | `AmmoCollect`      | stay     | yes   | `ammoSound`      |                     | 1 s           |
// | `BriefcaseCollect` | stay     | yes   | `briefcaseSound` |                     | 0.1 s         |
// | `FoodCollect`      | stay     | yes   | `foodSound`      |                     | 1 s           |
// | `FuseCollect`      | stay     | yes   | `fuseSound`      |                     | 0.1 s         |
// | `GasCollect`       | stay     | yes   | `gasSound`       |                     | 1 s           |
// | `MissionCollect`   | stay     | yes   | `ammoSound`      |                     | 0.1 s         |
// | `PageCollect`      | stay     | yes   | `PageSound`      |                     | 0.1 s         |
// | `TeddyCollect`     | stay     | yes   | `teddySound`     |                     | 0.1 s         |
// | `BombDefuse`       | enter    | no    | `bombSound`      |                     | 0.05 s        |
// | `SaveCivilian`     | stay     | yes   | `saveSound`      | "IsHappy" trigger   | 3 s           |
#include "platform/animation.h"
#include "platform/declare.h"
#include "platform/switching.h"

#include <string>
#include <string_view>

namespace mk {

struct PickupRow {
  std::string_view soundField;  // the level data's name of the sound field
  Reach reach;                  // always the player's collider
  bool happy;                   // sets "IsHappy" on the object's animator, and declares `animator`
  double removalDelay;
};

//                                           sound field       reached by      happy  removal delay
inline constexpr PickupRow kAmmoCollect     {"ammoSound",      kPlayerUseHeld, false, 1.0};
inline constexpr PickupRow kBriefcaseCollect{"briefcaseSound", kPlayerUseHeld, false, 0.1};
inline constexpr PickupRow kFoodCollect     {"foodSound",      kPlayerUseHeld, false, 1.0};
inline constexpr PickupRow kFuseCollect     {"fuseSound",      kPlayerUseHeld, false, 0.1};
inline constexpr PickupRow kGasCollect      {"gasSound",       kPlayerUseHeld, false, 1.0};
inline constexpr PickupRow kMissionCollect  {"ammoSound",      kPlayerUseHeld, false, 0.1};
inline constexpr PickupRow kPageCollect     {"PageSound",      kPlayerUseHeld, false, 0.1};
inline constexpr PickupRow kTeddyCollect    {"teddySound",     kPlayerUseHeld, false, 0.1};
inline constexpr PickupRow kBombDefuse      {"bombSound",      kPlayerEnters,  false, 0.05};
inline constexpr PickupRow kSaveCivilian    {"saveSound",      kPlayerUseHeld, true,  3.0};

// The one algorithm of every pickup; what differs comes from its row.
class Pickup : public Reachable<Component> {
 public:
  EventHook onDie;
  Sound takenSound;  // declared under the row's sound field name
  Ref<Animator> animator;  // declared by the happy member only; replaced before the first frame
  Collider* volume = nullptr;  // its own trigger volume, disabled when taken

  void onFirstFrame() override;

 protected:
  explicit Pickup(const PickupRow& row) : Reachable(row.reach), row_(row) {}

 private:
  void reached(Collider& other) override;
  Sequence waitForAnim();
  const PickupRow& row_;
};

template <class Self, const PickupRow& Row>
class PickupOf : public Pickup {
 public:
  PickupOf() : Pickup(Row) {}
  static void declare(Declare<Self>& d) {
    d.template field<EventHook>("onDie", &Self::onDie);
    d.template field<Sound>(std::string(Row.soundField), &Self::takenSound);
    if constexpr (Row.happy) d.template field<Ref<Animator>>("animator", &Self::animator);
  }
};

class AmmoCollect final : public PickupOf<AmmoCollect, kAmmoCollect> {};
class BriefcaseCollect final : public PickupOf<BriefcaseCollect, kBriefcaseCollect> {};
class FoodCollect final : public PickupOf<FoodCollect, kFoodCollect> {};
class FuseCollect final : public PickupOf<FuseCollect, kFuseCollect> {};
class GasCollect final : public PickupOf<GasCollect, kGasCollect> {};
class MissionCollect final : public PickupOf<MissionCollect, kMissionCollect> {};
class PageCollect final : public PickupOf<PageCollect, kPageCollect> {};
class TeddyCollect final : public PickupOf<TeddyCollect, kTeddyCollect> {};
class BombDefuse final : public PickupOf<BombDefuse, kBombDefuse> {};
class SaveCivilian final : public PickupOf<SaveCivilian, kSaveCivilian> {};

}  // namespace mk
