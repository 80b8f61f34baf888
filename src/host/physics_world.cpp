// Placeholder until the Bullet world lands: no contacts, no hits.
#include "host/physics_world.h"

namespace mk {

struct PhysicsWorld::Impl {};
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::add(Collider&) {}
void PhysicsWorld::remove(Collider&) {}
void PhysicsWorld::clear() {}
void PhysicsWorld::step(float, std::vector<TriggerReport>&) {}
std::optional<RayHit> PhysicsWorld::raycast(Vec3, Vec3, float, bool) { return std::nullopt; }
void PhysicsWorld::ignore(Collider&, Collider&, bool) {}

}  // namespace mk
