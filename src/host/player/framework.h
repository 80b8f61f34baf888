#pragma once
// The player framework's state in a scene, which the world keeps from a scene load to the next: the
// level's navigation when an enemy may come for the player, what the player stands clear of, and
// each enemy's chase.
#include "host/level/scene.h"
#include "host/physics/navigation.h"
#include "host/player/walking.h"
#include "platform/player.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mk {

class World;

struct PlayerFramework {
  // Built at the scene load when an enemy of the scene has a sight range: from its static
  // colliders as the load left them.
  std::optional<LevelNavigation> navigation;
  float playerFallSpeed = 0;
  std::vector<ClearSolid> clearOfPlayer;

  // An enemy's chase: whether it has noticed the player, its way there and how long it has stood
  // within reach of them.
  struct Chase {
    ObjectRef enemy;  // whose it is: an enemy made where a removed one was starts afresh
    bool noticed = false;
    std::vector<Vec3> way;
    std::size_t next = 0;  // the corner of the way it walks to
    int replanIn = 0;      // physics steps until the way is looked for again
    double inReach = 0;
    float fallSpeed = 0;
    bool standing = false;  // on the ground after its last step: gravity has nothing to do
  };
  std::unordered_map<const Enemy*, Chase> chases;
  // The enemies that may come for the player and the main cameras, in scene order, as of `order`.
  std::shared_ptr<const Scene::Order> order;
  std::vector<Enemy*> enemies;
  std::vector<MainCamera*> cameras;
};

// One physics step of the enemies: each that has noticed the player walks toward them along the
// navigation, or stands and hits them within its reach (enemies.cpp).
void chaseStep(World& world, PlayerFramework& framework, SceneObject* player, float dt);

}  // namespace mk
