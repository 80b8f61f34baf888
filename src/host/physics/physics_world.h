#pragma once
// The physics world on Bullet: colliders of the scene, bodies, trigger reports and ray casts.
#include "platform/physics.h"

#include <memory>
#include <optional>
#include <vector>

namespace mk {

struct TriggerReport {
  enum class Kind { Enter, Stay, Leave };
  Kind kind;
  Collider* trigger;  // the trigger collider of the pair
  Collider* other;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Colliders of the scene. A collider takes part while its object is active and it is enabled;
  // leaving (deactivation, disabling, removal) drops its pairs without a leave report.
  void add(Collider& c);
  void remove(Collider& c);
  void clear();
  // The object's transform, collider, body or activation changed (its "moved" mark was set).
  void moved(SceneObject& o);

  // Moves bodies by one fixed step and appends the step's trigger reports in a stable order.
  // Objects' transforms are read first, so what components or the runner moved is seen.
  void step(float dt, std::vector<TriggerReport>& out);
  std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers);
  void ignore(Collider& a, Collider& b, bool ignore);
  // Whether the pair is set to ignore each other (walking passes through such a pair too).
  bool ignored(const Collider& a, const Collider& b) const;
  // Every collider that may be a solid obstacle within the box from `lo` to `hi` as the scene stands
  // now: the solid ones whose last placed box meets it, and every one added or marked "moved" since
  // (placed or not). In no particular order, possibly twice; the caller judges each from its object.
  void solidsNear(Vec3 lo, Vec3 hi, std::vector<Collider*>& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mk
