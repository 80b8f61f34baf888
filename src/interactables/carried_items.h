#pragma once
// Carried items: objects tagged "Usable" that the player takes through the use action, which
// delivers `PickUpItem`. Taking one plays its sound where it lay, frees the pooled decals and the
// arrows stuck in it, and destroys it.
//
// | Class          | What taking it does first                   |
// |----------------|---------------------------------------------|
// | `KeyPickup`    | adds `itemName` to the player's key inventory |
// | `SimplePickup` | invokes `onDie_1`, then `onDie_2`           |
#include "platform/declare.h"
#include "platform/player.h"

#include <string>

namespace mk {

class CarriedItem : public Component {
 public:
  // The pickup sound as the positional player plays it.
  static constexpr float kVolume = 0.75f, kSpatialBlend = 1, kPitch = 1, kMinDistance = 1, kMaxDistance = 500;

  ObjectRef myTransform;
  Ref<Player> player;
  Sound pickupSound;

  // Before the first frame: keeps its transform and the player, and lets the player walk through it.
  void onFirstFrame() override;
  void PickUpItem(SceneObject* user);
  // Gives the framework's decals and arrows under the item back before the item goes.
  void FreePooledObjects();

 protected:
  virtual void take(Player* p) = 0;
};

class KeyPickup final : public CarriedItem {
 public:
  std::string itemName;

  static void declare(Declare<KeyPickup>& d) {
    d.field<ObjectRef>("myTransform", &KeyPickup::myTransform, Visibility::Private)
        .field<Ref<Player>>("player", &KeyPickup::player, Visibility::Private)
        .field<Sound>("pickupSound", &KeyPickup::pickupSound)
        .field("itemName", &KeyPickup::itemName)
        .op("PickUpItem", &KeyPickup::PickUpItem)
        .op("FreePooledObjects", &KeyPickup::FreePooledObjects);
  }

 private:
  void take(Player* p) override {
    if (p) p->addKey(itemName);
  }
};

class SimplePickup final : public CarriedItem {
 public:
  EventHook onDie_1;
  EventHook onDie_2;

  static void declare(Declare<SimplePickup>& d) {
    d.field<ObjectRef>("myTransform", &SimplePickup::myTransform, Visibility::Private)
        .field<Ref<Player>>("player", &SimplePickup::player, Visibility::Private)
        .field("onDie_1", &SimplePickup::onDie_1)
        .field("onDie_2", &SimplePickup::onDie_2)
        .field<Sound>("pickupSound", &SimplePickup::pickupSound)
        .op("PickUpItem", &SimplePickup::PickUpItem)
        .op("FreePooledObjects", &SimplePickup::FreePooledObjects);
  }

 private:
  void take(Player*) override {
    onDie_1.invoke();
    onDie_2.invoke();
  }
};

}  // namespace mk
