#pragma once
// The first-person player framework: the player and its keys, the main camera, enemies, the object
// pool, decals and arrows.
#include "platform/declare.h"
#include "platform/host.h"

#include <string>
#include <vector>

namespace mk {

class Player final : public Component {
 public:
  // Adds a key name unless an equal one (exact, case-sensitive) is already there.
  void addKey(const std::string& name);
  bool hasKey(std::string_view name) const;
  const std::vector<std::string>& keys() const { return keys_; }
  // The walking capsule: the collider on the player's object.
  Collider* capsule() const { return object().collider(); }
  static void declare(Declare<Player>& d) { (void)d; }

 private:
  std::vector<std::string> keys_;
};

class MainCamera final : public Component {
 public:
  ObjectRef player;
  static void declare(Declare<MainCamera>& d) { d.field("player", &MainCamera::player); }
};

// The player named by the main camera, or null when the scene has none.
Player* findPlayer(Host& host);

class Enemy final : public Component {
 public:
  float hitPoints = 100;
  EventHook onDie;
  ObjectRef deadBody;

  // The hit that takes the enemy from above 0 to 0 or below invokes the death hook, once, and
  // replaces the enemy with a copy of its dead body.
  void damage(float amount);
  static void declare(Declare<Enemy>& d) {
    d.field("hitPoints", &Enemy::hitPoints).field("onDie", &Enemy::onDie).field("deadBody", &Enemy::deadBody);
  }
};

class ObjectPool final : public Component {
 public:
  static void declare(Declare<ObjectPool>& d) { (void)d; }
};

class DecalMarker final : public Component {
 public:
  ObjectRef holder;  // the decal's own object, parked under the pool's root when released
  static void declare(Declare<DecalMarker>& d) { d.field("holder", &DecalMarker::holder); }
};

class ArrowProjectile final : public Component {
 public:
  bool falling = false;
  Body* body() const { return object().body(); }
  Collider* box() const { return object().collider(); }
  static void declare(Declare<ArrowProjectile>& d) { d.field("falling", &ArrowProjectile::falling); }
};

// A level designer's probe on a trigger volume: logs who enters and leaves, counts the stay reports
// (a count the host keeps, so level data cannot set it).
class VolumeLog final : public Component {
 public:
  int stays = 0;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider&) override { ++stays; }
  void onTriggerLeave(Collider& other) override;
  static void declare(Declare<VolumeLog>& d) { d.privateField("stays", &VolumeLog::stays); }
};

}  // namespace mk
