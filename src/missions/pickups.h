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

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace mk {

struct PickupRow {
  std::string_view soundField;  // the level data's name of the sound field
  Reach reach;                  // always the player's collider
  bool happy;                   // sets "IsHappy" on the object's animator, and declares `animator`
  double removalDelay;
  // For the class reference: what the item is, and the counter (with its increment and tag) its
  // onDie is usually wired to.
  std::string_view item, counter, tag;
};

//                                           sound field       reached by      happy  removal delay  item, its counter and the tag that counter counts
inline constexpr PickupRow kAmmoCollect{"ammoSound", kPlayerUseHeld, false, 1.0, "ammunition", "AmmoMission.SaveCivilian",
                                        "Objective"};
inline constexpr PickupRow kBriefcaseCollect{
    "briefcaseSound", kPlayerUseHeld, false, 0.1, "a briefcase", "BriefcaseMission.SaveCivilian", "Objective"};
inline constexpr PickupRow kFoodCollect{"foodSound", kPlayerUseHeld, false, 1.0, "food", "FoodMission.SaveCivilian", "Food"};
inline constexpr PickupRow kFuseCollect{"fuseSound", kPlayerUseHeld, false, 0.1, "a fuse", "FuseMission.GetThoseFuses", "Fuse"};
inline constexpr PickupRow kGasCollect{"gasSound", kPlayerUseHeld, false, 1.0, "a petrol can", "GasMission.SaveCivilian",
                                       "Gasoline"};
inline constexpr PickupRow kMissionCollect{"ammoSound", kPlayerUseHeld, false, 0.1, "a mission item", "MissionCanvas.GetObjItems",
                                           "Objective"};
inline constexpr PickupRow kPageCollect{"PageSound", kPlayerUseHeld, false, 0.1, "a page", "PageMission.PagePickup", "Page"};
inline constexpr PickupRow kTeddyCollect{"teddySound", kPlayerUseHeld, false, 0.1, "a teddy bear", "", ""};
inline constexpr PickupRow kBombDefuse{
    "bombSound", kPlayerEnters, false, 0.05, "a bomb, defused by touching it", "DefuseBombMission.SaveCivilian", "Bomb"};
inline constexpr PickupRow kSaveCivilian{
    "saveSound", kPlayerUseHeld, true, 3.0, "a civilian to rescue", "CivilianSaveMission.SaveCivilian", "Objective"};

// The reference's description and example of a pickup, from its row.
std::string pickupAbout(const PickupRow& row);
std::string pickupExample(std::string_view className, const PickupRow& row);

// The one algorithm of every pickup; what differs comes from its row.
class Pickup : public Reachable<Component> {
 public:
  EventHook onDie;
  Sound takenSound;            // declared under the row's sound field name
  Ref<Animator> animator;      // declared by the happy member only; replaced before the first frame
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
    d.about(pickupAbout(Row)).example(pickupExample(d.name(), Row));
    declareReach(d, Row.reach);
    d.field("onDie", &Self::onDie)
        .doc(fmt::format("Invoked once when the item is taken; wire it to its counter's increment ({}).", Row.counter));
    d.field(std::string(Row.soundField), &Self::takenSound)
        .doc("Played once where the item lies when it is taken; it plays on after the item is gone.");
    if constexpr (Row.happy) {
      d.field("animator", &Self::animator)
          .doc("Not read: the Animator on the civilian's own object is used (its trigger \"IsHappy\" is set).");
      d.needs("Animator");
    }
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
