/*
 * Turns a collider into the dimensions, Bullet shape and world pose that physics works with, and
 * tests points against the same dimensions.
 */
#include "host/physics/bullet_shapes.h"

#include "platform/object.h"

#include <algorithm>
#include <cmath>

namespace mk {

namespace {
constexpr float kMinExtent = 1e-3f;  // Bullet cannot take flat or empty shapes
}  // namespace

// Fields the shape does not use keep their defaults, so they cannot make two keys differ.
ShapeKey shapeKey(const Collider& c) {
  ShapeKey k;
  k.shape = c.shape();
  switch (c.shape()) {
    case Shape::Box: k.half = glm::max(glm::abs(c.size()) * 0.5f, Vec3(kMinExtent)); break;
    case Shape::Sphere: k.radius = std::max(std::abs(c.radius()), kMinExtent); break;
    case Shape::Capsule:
      // The height runs end to end; what is left after the two caps is the straight part.
      k.radius = std::max(std::abs(c.radius()), kMinExtent);
      // Height 2 with radius 0.5 leaves 0.5; height 0.8 would give -0.1, so it becomes 0 and the
      // capsule a sphere.
      k.halfCylinder = std::max(std::abs(c.height()) * 0.5f - k.radius, 0.0f);
      break;
  }
  return k;
}

std::unique_ptr<btConvexShape> makeShape(const ShapeKey& k) {
  switch (k.shape) {
    case Shape::Box: {
      auto s = std::make_unique<btBoxShape>(bt(k.half));
      const float smallest = std::min({k.half.x, k.half.y, k.half.z});
      // A half extent of 0.01 gets margin 0.005, keeping the margin inside a thin box.
      s->setMargin(std::min(kBoxMargin, smallest * 0.5f));
      return s;
    }
    case Shape::Sphere: return std::make_unique<btSphereShape>(k.radius);
    // Bullet takes the full straight length, without the caps.
    case Shape::Capsule: return std::make_unique<btCapsuleShape>(k.radius, k.halfCylinder * 2);
  }
  return nullptr;
}

bool containsLocal(const ShapeKey& k, Vec3 p) {
  switch (k.shape) {
    case Shape::Box: return std::abs(p.x) <= k.half.x && std::abs(p.y) <= k.half.y && std::abs(p.z) <= k.half.z;
    case Shape::Sphere: return glm::dot(p, p) <= k.radius * k.radius;
    case Shape::Capsule: {
      // The nearest point on the capsule's upright axis; the rest is a sphere test.
      const Vec3 axis{0, std::clamp(p.y, -k.halfCylinder, k.halfCylinder), 0};
      const Vec3 d = p - axis;
      return glm::dot(d, d) <= k.radius * k.radius;
    }
  }
  return false;
}

Pose poseOf(const Collider& c) {
  const SceneObject& o = c.object();
  const Quat r = o.rotation();
  // The offset turns with the object.
  return {o.position() + r * c.center(), r};
}

}  // namespace mk
