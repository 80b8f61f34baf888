#pragma once
// The player framework's weapon: what level data says of it. The host fires it (src/host/player/).
#include "platform/declare.h"
#include "platform/host.h"

#include <string>
#include <vector>

namespace mk {

class Weapon final : public Component {
 public:
  float damage = 25;        // per shot
  float rate = 4;           // shots a second while "Fire" is held
  float range = 100;        // units, from the main camera
  int magazine = 0;         // shots before a reload; 0: it never reloads
  float reloadTime = 1.5f;  // s
  Sound sound;              // at each shot
  Sound reloadSound;        // when a reload begins
  ObjectRef model;          // what shows the weapon in the player's hands; empty: its own object

  // What the host keeps of it between frames (level data cannot set these).
  int shotsLeft = 0;    // in the magazine
  double nextShot = 0;  // the game clock from which it may fire again, or its reload ends
  bool reloading = false;

  void onCreate() override { shotsLeft = magazine; }
  // A reload is over once its time has passed on the game clock (the host fires, and starts reloads).
  void onFrame() override {
    if (reloading && host().clock() + 1e-9 >= nextShot) {
      reloading = false;
      shotsLeft = magazine;
    }
  }

  // The object whose being active means the player holds the weapon.
  SceneObject* holder() { return model.isSet() ? model.get() : &object(); }

  std::vector<std::string> levelDataWarnings() const {
    std::vector<std::string> out;
    if (!(rate > 0)) out.push_back("rate is not above 0: the weapon never fires (give shots a second, such as 4)");
    if (!(range > 0)) out.push_back("range is not above 0: its shots reach nothing (give units, such as 100)");
    if (damage < 0) out.push_back("damage is below 0: its shots would heal (give 0 or more)");
    if (magazine < 0) out.push_back("magazine is below 0: give the shots a magazine holds, or 0 for no reloads");
    if (magazine > 0 && reloadTime < 0) out.push_back("reloadTime is below 0: give seconds, 0 or more");
    return out;
  }

  static void declare(Declare<Weapon>& d) {
    d.about(
         "The player framework's weapon. While the virtual button \"Fire\" is held (the left mouse button, or a scenario's "
         "hold) and its model object is active, it fires at its rate on the game clock (never while the game is paused): "
         "each shot is a ray of range units from the main camera, and the first collider it meets (trigger volumes "
         "let it through) takes damage when it or an object above it carries an Enemy, through the same path as a "
         "scenario's damage step (the death hook, the dead body). A wall in the way takes the shot. Each shot plays "
         "sound on the weapon's object and is a `shot` line of the trace. With a magazine it reloads for reloadTime "
         "once it is empty. Level data decides when the player holds it: keep the model inactive until the level "
         "hands the weapon over (a GunObjective's ObjTrigger, say).")
        .example(R"([ { "id": "player", "tag": "Player", "position": [0, 1, 0], "collider": { "capsule": { "radius": 0.4, "height": 1.8 } },
    "components": [ { "type": "Player" } ],
    "children": [ { "id": "view", "position": [0, 0.7, 0], "components": [ { "type": "MainCamera", "player": "player" } ],
                    "children": [ { "id": "gun", "active": false, "position": [0.3, -0.3, 0.5],
                                    "components": [ { "type": "AudioSource" },
                                                    { "type": "Weapon", "damage": 50, "rate": 3, "sound": "gunshot.wav" } ] } ] } ] } ])")
        .field("damage", &Weapon::damage)
        .doc("Taken from the enemy's hitPoints by each shot that hits it.")
        .field("rate", &Weapon::rate)
        .doc("Shots a second while \"Fire\" is held; the first goes the moment it is pressed.")
        .unit("shots/s")
        .field("range", &Weapon::range)
        .doc("How far a shot reaches from the main camera.")
        .unit("units")
        .field("magazine", &Weapon::magazine)
        .doc("Shots before it must reload; 0: it never reloads.")
        .field("reloadTime", &Weapon::reloadTime)
        .doc("How long a reload takes, once the magazine is empty.")
        .unit("s")
        .field("sound", &Weapon::sound)
        .doc("Played on the weapon's object at each shot.")
        .emptyMeans("its shots are silent")
        .field("reloadSound", &Weapon::reloadSound)
        .doc("Played on the weapon's object when a reload begins.")
        .emptyMeans("reloads are silent")
        .field("model", &Weapon::model)
        .doc("The object that shows the weapon in the player's hands: the weapon fires only while it is active.")
        .emptyMeans("the weapon's own object is its model")
        .field("shotsLeft", &Weapon::shotsLeft, Visibility::Private)
        .doc("Shots left in the magazine.")
        .field("reloading", &Weapon::reloading, Visibility::Private)
        .doc("A reload is under way.")
        .warnings(&Weapon::levelDataWarnings);
  }
};

}  // namespace mk
