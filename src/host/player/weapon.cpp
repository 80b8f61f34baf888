// The player framework's weapons: while "Fire" is held, each weapon the player holds (its object and
// its model active) fires at its rate on the game clock. A shot is a ray from the main camera that
// trigger volumes let through; the enemy it meets first, on the collider's object or above it, takes
// the weapon's damage as a scenario's damage step gives it.
#include "host/frame/due.h"
#include "host/frame/world.h"
#include "platform/player.h"
#include "platform/weapon.h"

#include <algorithm>
#include <vector>

namespace mk {

namespace {

// A weapon faster than the frames fires several shots in one, up to this many.
constexpr int kMostShotsAFrame = 16;

Enemy* enemyAt(SceneObject* o) {
  for (; o; o = o->parent())
    if (auto* e = o->get<Enemy>()) return e;
  return nullptr;
}

}  // namespace

void World::fireWeapons() {
  if (!input_.held("Fire") || dt_ <= 0) return;  // nothing fires while the game is paused
  std::vector<Weapon*> held;
  for (Component* c : scene_.ordered())
    if (auto* w = dynamic_cast<Weapon*>(c); w && w->object().active())
      if (SceneObject* model = w->holder(); model && model->active() && w->rate > 0) held.push_back(w);
  for (Weapon* w : held) {
    if (w->reloading && reached(clock_, w->nextShot)) {
      w->reloading = false;
      w->shotsLeft = w->magazine;
    }
    // Fire let go for longer than a frame: the next shot goes now, not at a time long past.
    if (w->nextShot < clock_ - dt_) w->nextShot = clock_;
    for (int n = 0; n < kMostShotsAFrame && !w->reloading && reached(clock_, w->nextShot); ++n) {
      w->nextShot += 1.0 / w->rate;
      shoot(*w);  // an emptied magazine puts the next shot after its reload
    }
  }
}

void World::shoot(Weapon& w) {
  SceneObject* cam = mainCamera();
  std::optional<RayHit> hit;
  if (cam && w.range > 0) hit = physics_.raycast(cam->position(), cam->forward(), w.range, false);
  Enemy* enemy = hit ? enemyAt(hit->collider ? &hit->collider->object() : hit->object) : nullptr;
  if (w.magazine > 0) --w.shotsLeft;
  emit(ShotFired{w.object().id(), hit ? hit->object->id() : std::string(), enemy ? enemy->object().id() : std::string(),
                 enemy ? w.damage : 0.0f, w.magazine > 0 ? w.shotsLeft : -1});
  if (!w.sound.empty()) playSound(&w.object(), w.sound, 1);
  if (enemy) enemy->damage(w.damage);
  if (w.magazine > 0 && w.shotsLeft <= 0) {
    w.reloading = true;
    w.nextShot = clock_ + std::max(0.0f, w.reloadTime);
    if (!w.reloadSound.empty()) playSound(&w.object(), w.reloadSound, 1);
  }
}

}  // namespace mk
