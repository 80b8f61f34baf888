#pragma once
// What the physics world builds its Bullet objects from: conversions, a collider's shape dimensions
// (a change rebuilds the shape) and its pose in the world.
#include "platform/physics.h"
#include "platform/types.h"

#include <btBulletCollisionCommon.h>

#include <memory>

namespace mk {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// The dimensions a collider's Bullet shape is built from; a change rebuilds the shape.
struct ShapeKey {
  Shape shape = Shape::Box;
  Vec3 half{0};
  float radius = 0, halfCylinder = 0;
  bool operator==(const ShapeKey&) const = default;
};
ShapeKey shapeKey(const Collider& c);
// A box's Bullet margin, at most this (less for a thin box): its edges and corners are rounded by it.
constexpr float kBoxMargin = 0.04f;
std::unique_ptr<btConvexShape> makeShape(const ShapeKey& k);
// Whether a point (in the collider's own frame) lies inside or on the collider.
bool containsLocal(const ShapeKey& k, Vec3 p);

// The collider's pose in the world: its object's transform with the centre offset applied.
struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
};
Pose poseOf(const Collider& c);
inline bool samePose(const Pose& a, const Pose& b) { return a.position == b.position && a.rotation == b.rotation; }
inline btTransform transformOf(const Pose& p) { return btTransform(bt(p.rotation), bt(p.position)); }

}  // namespace mk
