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
    d.about(
         "A key. The player takes it through the player framework's use action (looking at it within 3 units "
         "from the main camera; a scenario's \"use\" step), which adds itemName to the player's keys: every "
         "door whose doorName is exactly itemName opens from then on, any number of times. Taking it plays "
         "pickupSound where it lay and destroys it; the player walks through it, the use ray still finds it.")
        .tag("Usable", TagRole::Carries, "the use action reaches only objects tagged \"Usable\" (or their children)")
        .example(R"([ { "id": "redKey", "tag": "Usable", "position": [2, 1, 2], "collider": { "box": [0.3, 0.3, 0.3] },
    "components": [ { "type": "KeyPickup", "pickupSound": "key.wav", "itemName": "RedKey" } ] } ])")
        .field<ObjectRef>("myTransform", &KeyPickup::myTransform, Visibility::Private)
        .field<Ref<Player>>("player", &KeyPickup::player, Visibility::Private)
        .field<Sound>("pickupSound", &KeyPickup::pickupSound)
        .doc("Played where the key lay when it is taken.")
        .field("itemName", &KeyPickup::itemName)
        .doc("The key's name, matched exactly (letter case included) against the doors' doorName.")
        .skipsIfEmpty("the key opens no door")
        .givesKey()
        .op("PickUpItem", &KeyPickup::PickUpItem)
        .doc("Takes the key (the use action's call; the argument is the user's object id).")
        .op("FreePooledObjects", &KeyPickup::FreePooledObjects)
        .doc("Gives the decals and arrows stuck in it back to the pool.");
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
    d.about(
         "An item carried off (a crowbar, say). The player takes it through the player framework's use action "
         "(looking at it within 3 units from the main camera; a scenario's \"use\" step): onDie_1, then "
         "onDie_2 are invoked, pickupSound plays where it lay and it is destroyed.")
        .tag("Usable", TagRole::Carries, "the use action reaches only objects tagged \"Usable\" (or their children)")
        .example(R"([ { "id": "crowbar", "tag": "Usable", "position": [2, 1, 2], "collider": { "box": [0.6, 0.1, 0.1] },
    "components": [ { "type": "SimplePickup", "pickupSound": "crowbar.wav",
                      "onDie_1": [ { "target": "chest", "call": "DrawerScript.ChangeDrawerState" } ] } ] },
  { "id": "chest", "components": [ { "type": "Animator" }, { "type": "DrawerScript" } ] } ])")
        .field<ObjectRef>("myTransform", &SimplePickup::myTransform, Visibility::Private)
        .field<Ref<Player>>("player", &SimplePickup::player, Visibility::Private)
        .field("onDie_1", &SimplePickup::onDie_1)
        .doc("Invoked first when it is taken.")
        .field("onDie_2", &SimplePickup::onDie_2)
        .doc("Invoked second.")
        .field<Sound>("pickupSound", &SimplePickup::pickupSound)
        .doc("Played where it lay when it is taken.")
        .op("PickUpItem", &SimplePickup::PickUpItem)
        .doc("Takes the item (the use action's call; the argument is the user's object id).")
        .op("FreePooledObjects", &SimplePickup::FreePooledObjects)
        .doc("Gives the decals and arrows stuck in it back to the pool.");
  }

 private:
  void take(Player*) override {
    onDie_1.invoke();
    onDie_2.invoke();
  }
};

}  // namespace mk
