#pragma once
// The first-person player framework: the player and its keys, the main camera, enemies, the object
// pool, decals and arrows.
#include "platform/declare.h"
#include "platform/host.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace mk {

class Player final : public Component {
 public:
  float health = 0;
  ObjectRef failObject;
  EventHook onDie;
  Ref<Text> healthText;
  std::string healthLabel = "Health = ";

  // Whether it can be hurt is settled here, from the health the level data gave; shown where it says.
  void onCreate() override;
  // A hit from `by` (an enemy; null for none in particular). A player whose health starts at 0 is
  // never hurt; the hit that takes it from above 0 to 0 or below activates failObject and invokes
  // the death hook, once.
  void hurt(float amount, const SceneObject* by);
  bool hurtable() const { return hurtable_; }
  bool dead() const { return hurtable_ && health <= 0; }
  // Adds a key name unless an equal one (exact, case-sensitive) is already there.
  void addKey(const std::string& name);
  bool hasKey(std::string_view name) const;
  const std::vector<std::string>& keys() const { return keys_; }
  // The walking capsule: the collider on the player's object.
  Collider* capsule() const { return object().collider(); }
  static void declare(Declare<Player>& d) {
    d.about(
         "The player of the first-person framework, with its key inventory. Its walking capsule is the collider "
         "on its object (a kinematic body unless `body` says otherwise); tag the object \"Player\", which trigger "
         "volumes test, and name it in the MainCamera's player.")
        .tag("Player", TagRole::Carries, "trigger volumes and pickups act only on colliders tagged \"Player\"")
        .example(R"([ { "id": "player", "tag": "Player", "position": [0, 1, 0], "collider": { "capsule": { "radius": 0.4, "height": 1.8 } },
    "components": [ { "type": "Player", "health": 100, "healthText": "healthLine", "failObject": "failedPanel" } ],
    "children": [ { "id": "view", "position": [0, 0.7, 0], "components": [ { "type": "MainCamera", "player": "player" } ] } ] },
  { "id": "healthLine", "rect": [20, 20, 300, 40], "components": [ { "type": "Text" } ] },
  { "id": "failedPanel", "active": false } ])")
        .field("health", &Player::health)
        .doc(
            "The player's health. Enemies' hits lower it; the hit that takes it to 0 or below kills the player. 0 at "
            "the start (the default): the player cannot be hurt.")
        .field("failObject", &Player::failObject)
        .doc(
            "Activated when the player dies: the level's consequence of failing (its mission-failed panel), as a "
            "time limit activates its ObjTrigger.")
        .emptyMeans("a death changes nothing but what onDie does")
        .field("onDie", &Player::onDie)
        .doc("The death hook, invoked once when the player dies, after failObject is activated.")
        .field("healthText", &Player::healthText)
        .doc("The UI text that shows healthLabel and the health (whole, rounded up) at the start and after every hit.")
        .emptyMeans("the health is shown nowhere")
        .field("healthLabel", &Player::healthLabel)
        .doc("What healthText shows before the number.");
  }

 private:
  void showHealth();
  std::vector<std::string> keys_;
  bool hurtable_ = false;  // set at creation: the level data gave it health
};

class MainCamera final : public Component {
 public:
  ObjectRef player;
  static void declare(Declare<MainCamera>& d) {
    d.about(
         "The main camera: its object is the player's view (usually a child of the player at eye height), where "
         "the interaction ray, the use action and the look-and-use objectives start. Every level with a player needs one.")
        .example(R"([ { "id": "player", "tag": "Player", "position": [0, 1, 0], "collider": { "capsule": { "radius": 0.4, "height": 1.8 } },
    "components": [ { "type": "Player" } ],
    "children": [ { "id": "view", "position": [0, 0.7, 0], "components": [ { "type": "MainCamera", "player": "player" } ] } ] } ])")
        .field("player", &MainCamera::player)
        .doc("The player's object (with its Player component).")
        .skipsIfEmpty("there is no player: doors find no keys, the use action has no user");
  }
};

// The player's object: the one the active main camera names as its player; null when the scene
// has no main camera or the camera names none.
SceneObject* findPlayerObject(const Host& host);
// The Player component on that object, or null.
Player* findPlayer(const Host& host);

class Enemy final : public Component {
 public:
  float hitPoints = 100;
  EventHook onDie;
  ObjectRef deadBody;
  // How it comes for the player (the player framework moves it, src/host/player/enemies.cpp). With
  // the default sightRange of 0 it stands where the level put it.
  float sightRange = 0;
  float speed = 1.5f;
  float attackRange = 1.5f;
  float attackDamage = 10;
  float attackInterval = 1;

  // The hit that takes the enemy from above 0 to 0 or below invokes the death hook, once, and
  // replaces the enemy with a copy of its dead body.
  void damage(float amount);
  static void declare(Declare<Enemy>& d) {
    d.about(
         "An enemy of the player framework; its object is a kinematic body unless `body` says otherwise. Tag it "
         "\"Flesh\" (or \"BossZombie\") for the kill counters to count it and the sliding doors to open for it. "
         "The hit that takes it to 0 invokes onDie once (wire it to a kill counter's CountingKills) and replaces it "
         "with a copy of deadBody.")
        .example(R"([ { "id": "zombie", "tag": "Flesh", "position": [0, 1, 8], "collider": { "capsule": { "radius": 0.4, "height": 1.8 } },
    "components": [ { "type": "Enemy", "hitPoints": 100 } ] } ])")
        .field("hitPoints", &Enemy::hitPoints)
        .doc("Its health; it dies when a hit takes it to 0 or below.")
        .field("onDie", &Enemy::onDie)
        .doc("The death hook, invoked once.")
        .field("deadBody", &Enemy::deadBody)
        .doc("A template object (inactive) copied where it died.")
        .emptyMeans("it just goes")
        .field("sightRange", &Enemy::sightRange)
        .doc(
            "How near the player must come for it to notice them (walls do not hide the player: it hears them). From "
            "then on it walks to the player along the level's navigation mesh, around walls and not through closed "
            "doors, and hits them in range. 0: it never moves.")
        .unit("units")
        .field("speed", &Enemy::speed)
        .doc("How fast it walks.")
        .unit("units/s")
        .field("attackRange", &Enemy::attackRange)
        .doc("How near (centre to centre, across the ground) it comes before it stops and hits.")
        .unit("units")
        .field("attackDamage", &Enemy::attackDamage)
        .doc("What a hit takes from the player's health.")
        .field("attackInterval", &Enemy::attackInterval)
        .doc("The time between its hits: the first lands once it has been in range that long.")
        .unit("s");
  }
};

class ObjectPool final : public Component {
 public:
  static void declare(Declare<ObjectPool>& d) {
    d.about("The player framework's object pool: its object is the root that decals and arrows go back to.");
  }
};

class DecalMarker final : public Component {
 public:
  ObjectRef holder;  // the decal's own object, parked under the pool's root when released
  static void declare(Declare<DecalMarker>& d) {
    d.about("A decal of the player framework (a bullet hole): handed back to the pool when what it sticks to is taken.")
        .field("holder", &DecalMarker::holder)
        .doc("The decal's own object.");
  }
};

class ArrowProjectile final : public Component {
 public:
  bool falling = false;
  Body* body() const { return object().body(); }
  Collider* box() const { return object().collider(); }
  static void declare(Declare<ArrowProjectile>& d) {
    d.about(
         "An arrow of the player framework: its body and box collider are those of its object; handed back to the "
         "pool when what it sticks in is taken.")
        .field("falling", &ArrowProjectile::falling)
        .doc("Whether it is falling freely.");
  }
};

// A level designer's probe on a trigger volume: logs who enters and leaves, counts the stay reports
// (a count the host keeps, so level data cannot set it).
class VolumeLog final : public Component {
 public:
  int stays = 0;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider&) override { ++stays; }
  void onTriggerLeave(Collider& other) override;
  static void declare(Declare<VolumeLog>& d) {
    d.about(
         "A level designer's probe on a trigger volume: logs \"ID: enter OTHER\" and \"ID: leave OTHER\" and counts "
         "the stay reports.")
        .volume("any collider entering, staying in or leaving it is logged")
        .privateField("stays", &VolumeLog::stays);
  }
};

}  // namespace mk
