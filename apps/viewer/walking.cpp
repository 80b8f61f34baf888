#include "viewer/walking.h"

#include "host/world.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace mk::viewer {

namespace {

// The box around a collider as it stands in the world.
void bounds(const SceneObject& o, const Collider& c, Vec3& lo, Vec3& hi) {
  const Quat r = o.rotation();
  const Vec3 centre = o.position() + r * c.center;
  Vec3 half{c.radius};
  if (c.shape == Shape::Box) half = c.size * 0.5f;
  if (c.shape == Shape::Capsule) half = Vec3{c.radius, std::max(c.radius, c.height / 2), c.radius};
  const glm::mat3 m = glm::mat3_cast(r);
  Vec3 extent{0};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) extent[i] += std::abs(m[j][i]) * half[j];
  lo = centre - extent;
  hi = centre + extent;
}

bool freeAt(World& w, const SceneObject& player, Vec3 at) {
  const Collider* own = player.collider();
  const float r = own ? own->radius : 0.3f;
  // A little above the feet, so that a floor under them does not hold the player.
  const float half = (own && own->shape == Shape::Capsule ? own->height / 2 : 0.9f) * 0.9f;
  const Vec3 centre = at + (own ? player.rotation() * own->center : Vec3{0});
  const Vec3 lo = centre - Vec3{r, half, r}, hi = centre + Vec3{r, half, r};
  std::vector<SceneObject*> stack(w.roots().begin(), w.roots().end());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->active()) continue;
    for (auto* c : o->children()) stack.push_back(c);
    const Collider* c = o->collider();
    // Static colliders only: triggers, the player's own and bodies do not stop it.
    if (!c || !c->enabled || c->trigger || o == &player || o->body()) continue;
    Vec3 a, b;
    bounds(*o, *c, a, b);
    if (glm::all(glm::lessThan(lo, b)) && glm::all(glm::lessThan(a, hi))) return false;
  }
  return true;
}

}  // namespace

Vec3 walkTo(World& world, const SceneObject& player, Vec3 step) {
  Vec3 to = player.position();
  for (const Vec3 axis : {Vec3{step.x, 0, 0}, Vec3{0, 0, step.z}})
    if (freeAt(world, player, to + axis)) to += axis;
  return to;
}

}  // namespace mk::viewer
