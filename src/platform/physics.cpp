/*
 * Passes collider and body edits on to the owning object, and derives world boxes from a
 * collider's shape and its object's rotation.
 */
#include "platform/object.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace mk {

void Collider::changed() {
  if (owner) owner->colliderChanged();
}

void Body::setKind(Kind k) {
  if (k == kind_) return;
  kind_ = k;
  // Marks descendants too, since their colliders may belong to this body.
  if (owner) owner->transformChanged();
}

Bounds worldBounds(const Collider& c) {
  Vec3 local = c.size();
  if (c.shape() == Shape::Sphere) local = Vec3(2 * c.radius());
  if (c.shape() == Shape::Capsule) local = {2 * c.radius(), std::max(c.height(), 2 * c.radius()), 2 * c.radius()};
  const SceneObject& o = c.object();
  const glm::mat3 r = glm::mat3_cast(o.rotation());
  // Each world axis spans the absolute projections of the rotated local extents.
  glm::mat3 a;
  // A 2 x 1 x 4 box turned 90 degrees about y spans 4 x 1 x 2.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = std::abs(r[i][j]);
  return {o.position() + o.rotation() * c.center(), a * local};
}

}  // namespace mk
