// The player framework's part of a scene load and of each physics step.
#include "host/player/framework.h"

#include "host/frame/world.h"

namespace mk {

void World::startPlayerFramework() {
  framework_ = {new PlayerFramework, [](PlayerFramework* f) { delete f; }};
  std::vector<Vec3> standing;
  for (Component* c : scene_.ordered())
    if (const auto* e = dynamic_cast<const Enemy*>(c); e && e->sightRange > 0) standing.push_back(feetOf(c->object()));
  if (standing.empty()) return;  // nobody comes for the player: no navigation to build
  if (const SceneObject* player = findPlayerObject(*this)) standing.push_back(feetOf(*player));
  framework_->navigation.emplace(scene_.roots(), standing);
}

void World::playerFrameworkStep() {
  if (!framework_) return;
  PlayerFramework& f = *framework_;
  const float dt = static_cast<float>(kFixedStep);
  if (f.order != scene_.order()) {
    // What changed the order may have made or removed enemies and cameras.
    f.order = scene_.order();
    f.enemies.clear();
    f.cameras.clear();
    for (Component* c : f.order->all) {
      if (auto* e = dynamic_cast<Enemy*>(c)) f.enemies.push_back(e);
      else if (auto* m = dynamic_cast<MainCamera*>(c)) f.cameras.push_back(m);
    }
    std::erase_if(f.chases, [](const auto& kv) { return !kv.second.enemy; });
  }
  // The player as findPlayerObject finds it: the one the first active main camera names.
  SceneObject* player = nullptr;
  for (MainCamera* m : f.cameras)
    if (m->object().active()) {
      player = m->player.get();
      break;
    }
  if (player && !player->active()) player = nullptr;
  if (player) {
    keepOut(*this, *player, f.clearOfPlayer);
    settle(*this, *player, f.playerFallSpeed, dt);
  }
  chaseStep(*this, f, player, dt);
}

}  // namespace mk
