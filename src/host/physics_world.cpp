// The physics world on Bullet.
//
// Every collider is one Bullet collision object placed from its scene object. Static colliders and
// the solid colliders of kinematic bodies take part in the simulation as fixed or moved obstacles.
// Each dynamic body is one rigid body whose compound shape copies its solid colliders; the colliders
// themselves are then only queried (triggers, ray casts) and follow the body's object once the step
// has written it back. Trigger overlaps are confirmed by a narrow-phase contact test per trigger,
// never by the broadphase's bounding-box pairs.
#include "host/physics_world.h"

#include "platform/object.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace mk {
namespace {

// What a Bullet object stands for, in its user index.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

// Broadphase groups. Queried-only colliders are in no group and collide with nothing; two solid
// colliders never need a pair, so only bodies meet solids and each other.
constexpr int kSolid = 1 << 8;
constexpr int kBody = 1 << 9;

constexpr float kGravity = -9.81f;
constexpr float kMinExtent = 1e-3f;      // Bullet cannot take flat or empty shapes
constexpr float kMaxRayLength = 1e6f;    // an "infinite" ray from a component stays finite
constexpr float kBoxMargin = 0.04f;

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// The dimensions a collider's Bullet shape is built from; a change rebuilds the shape.
struct ShapeKey {
  Shape shape = Shape::Box;
  Vec3 half{0};
  float radius = 0, halfCylinder = 0;
  bool operator==(const ShapeKey&) const = default;
};

ShapeKey shapeKey(const Collider& c) {
  ShapeKey k;
  k.shape = c.shape;
  switch (c.shape) {
    case Shape::Box:
      k.half = glm::max(glm::abs(c.size) * 0.5f, Vec3(kMinExtent));
      break;
    case Shape::Sphere:
      k.radius = std::max(std::abs(c.radius), kMinExtent);
      break;
    case Shape::Capsule:
      // The height runs end to end; what is left after the two caps is the straight part.
      k.radius = std::max(std::abs(c.radius), kMinExtent);
      k.halfCylinder = std::max(std::abs(c.height) * 0.5f - k.radius, 0.0f);
      break;
  }
  return k;
}

std::unique_ptr<btConvexShape> makeShape(const ShapeKey& k) {
  switch (k.shape) {
    case Shape::Box: {
      auto s = std::make_unique<btBoxShape>(bt(k.half));
      const float smallest = std::min({k.half.x, k.half.y, k.half.z});
      s->setMargin(std::min(kBoxMargin, smallest * 0.5f));
      return s;
    }
    case Shape::Sphere:
      return std::make_unique<btSphereShape>(k.radius);
    case Shape::Capsule:
      return std::make_unique<btCapsuleShape>(k.radius, k.halfCylinder * 2);
  }
  return nullptr;
}

// Whether a point (in the collider's own frame) lies inside or on the collider.
bool containsLocal(const ShapeKey& k, Vec3 p) {
  switch (k.shape) {
    case Shape::Box:
      return std::abs(p.x) <= k.half.x && std::abs(p.y) <= k.half.y && std::abs(p.z) <= k.half.z;
    case Shape::Sphere:
      return glm::dot(p, p) <= k.radius * k.radius;
    case Shape::Capsule: {
      const Vec3 axis{0, std::clamp(p.y, -k.halfCylinder, k.halfCylinder), 0};
      const Vec3 d = p - axis;
      return glm::dot(d, d) <= k.radius * k.radius;
    }
  }
  return false;
}

// The collider's pose in the world: its object's transform with the centre offset applied.
struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
};
Pose poseOf(const Collider& c) {
  const SceneObject& o = c.object();
  const Quat r = o.rotation();
  return {o.position() + r * c.center, r};
}

btTransform transformOf(const Pose& p) { return btTransform(bt(p.rotation), bt(p.position)); }

using ColliderPair = std::pair<const Collider*, const Collider*>;
ColliderPair ordered(const Collider* a, const Collider* b) { return a < b ? ColliderPair{a, b} : ColliderPair{b, a}; }

// Bodies are told apart by their object's slot and generation, so a reused address is a new body.
using BodyKey = std::pair<std::uint32_t, std::uint32_t>;
BodyKey bodyKey(const SceneObject& o) { return {o.slot(), o.generation()}; }

}  // namespace

struct PhysicsWorld::Impl {
  // How a collider takes part: not at all (disabled, inactive), in the simulation, or queried only.
  enum class Role { Out, Solid, Queried };

  struct Entry {
    Collider* collider = nullptr;
    std::uint64_t order = 0;  // when it was added: the stable order of reports and equal hits
    ShapeKey key;
    std::unique_ptr<btConvexShape> shape;
    btCollisionObject object;
    Role role = Role::Out;
    bool kinematic = false;
    SceneObject* owner = nullptr;  // the object of the body it belongs to, as of the last sync
  };

  struct DynamicBody {
    ObjectRef owner;
    std::vector<Collider*> members;  // every taking-part collider of the body
    struct Part {
      const Collider* collider;
      ShapeKey key;
      Vec3 position;
      Quat rotation;
      bool operator==(const Part&) const = default;
    };
    std::vector<Part> parts;  // the solid ones, relative to the body's object
    std::vector<std::unique_ptr<btConvexShape>> partShapes;
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btRigidBody> rigid;
    Vec3 lastPosition{0}, lastVelocity{0};
    Quat lastRotation{1, 0, 0, 0};
  };

  struct ActivePair {
    Collider* trigger;
    Collider* other;
  };

  // Pairs set to ignore each other never collide, whichever Bullet objects stand for them.
  class Dispatcher final : public btCollisionDispatcher {
   public:
    Dispatcher(btCollisionConfiguration* config, Impl& impl) : btCollisionDispatcher(config), impl_(impl) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
      if (!btCollisionDispatcher::needsCollision(a, b)) return false;
      return impl_.ignored.empty() || !impl_.ignoredBetween(a, b);
    }

   private:
    Impl& impl_;
  };

  Impl() : dispatcher(&config, *this), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0, kGravity, 0));
  }
  ~Impl() { clear(); }

  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  std::unordered_map<const Collider*, std::unique_ptr<Entry>> entries;
  std::vector<Entry*> inOrder;
  std::uint64_t nextOrder = 0;
  std::map<BodyKey, DynamicBody> bodies;
  std::set<ColliderPair> ignored;
  std::map<std::pair<std::uint64_t, std::uint64_t>, ActivePair> pairs;  // by (trigger order, other order)

  // ---- bookkeeping ----

  void add(Collider& c) {
    if (entries.count(&c)) return;
    auto e = std::make_unique<Entry>();
    e->collider = &c;
    e->order = nextOrder++;
    e->object.setUserIndex(kColliderObject);
    e->object.setUserPointer(e.get());
    inOrder.push_back(e.get());
    entries.emplace(&c, std::move(e));
  }

  void remove(Collider& c) {
    auto it = entries.find(&c);
    if (it == entries.end()) return;
    Entry& e = *it->second;
    takeOut(e);
    forgetPairsOf(&c);
    std::erase_if(ignored, [&](const ColliderPair& p) { return p.first == &c || p.second == &c; });
    for (auto& [key, b] : bodies) std::erase(b.members, &c);
    std::erase(inOrder, &e);
    entries.erase(it);
  }

  void clear() {
    for (auto& [key, b] : bodies)
      if (b.rigid) world.removeRigidBody(b.rigid.get());
    bodies.clear();
    for (Entry* e : inOrder) takeOut(*e);
    inOrder.clear();
    entries.clear();
    ignored.clear();
    pairs.clear();
  }

  void takeOut(Entry& e) {
    if (e.role != Role::Out) world.removeCollisionObject(&e.object);
    e.role = Role::Out;
  }

  void forgetPairsOf(const Collider* c) {
    std::erase_if(pairs, [&](const auto& kv) { return kv.second.trigger == c || kv.second.other == c; });
  }

  void setIgnored(Collider& a, Collider& b, bool on) {
    if (&a == &b) return;
    const ColliderPair p = ordered(&a, &b);
    if (on) {
      ignored.insert(p);
      std::erase_if(pairs, [&](const auto& kv) { return ordered(kv.second.trigger, kv.second.other) == p; });
    } else {
      ignored.erase(p);
    }
  }

  bool isIgnored(const Collider* a, const Collider* b) const { return ignored.count(ordered(a, b)) > 0; }

  // The colliders a Bullet object stands for: one collider, or the solid parts of a body.
  void collidersOf(const btCollisionObject* o, std::vector<const Collider*>& out) const {
    if (o->getUserIndex() == kColliderObject) {
      out.push_back(static_cast<const Entry*>(o->getUserPointer())->collider);
    } else if (o->getUserIndex() == kBodyObject) {
      for (auto& p : static_cast<const DynamicBody*>(o->getUserPointer())->parts) out.push_back(p.collider);
    }
  }

  bool ignoredBetween(const btCollisionObject* a, const btCollisionObject* b) const {
    std::vector<const Collider*> ca, cb;
    collidersOf(a, ca);
    collidersOf(b, cb);
    for (auto* x : ca)
      for (auto* y : cb)
        if (isIgnored(x, y)) return true;
    return false;
  }

  // ---- syncing the scene into Bullet ----

  // Brings every collider's part, shape and pose up to date with its object, bounding boxes included.
  void syncColliders() {
    for (Entry* e : inOrder) {
      Collider& c = *e->collider;
      SceneObject& o = c.object();
      const bool in = c.enabled && o.active();
      SceneObject* owner = in ? o.bodyOwner() : nullptr;
      const bool dynamic = owner && !owner->body()->kinematic();
      const Role role = !in ? Role::Out : (c.trigger || dynamic) ? Role::Queried : Role::Solid;
      const bool kinematic = owner && !dynamic;
      e->owner = owner;

      const ShapeKey key = shapeKey(c);
      const bool reshape = !e->shape || !(key == e->key);
      if (reshape || role != e->role || kinematic != e->kinematic) {
        takeOut(*e);
        if (reshape) {
          e->key = key;
          e->shape = makeShape(key);
          e->object.setCollisionShape(e->shape.get());
        }
        e->kinematic = kinematic;
        int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT;
        if (role == Role::Solid)
          flags = kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        e->object.setCollisionFlags(flags);
        e->object.setWorldTransform(transformOf(poseOf(c)));
        if (role == Role::Solid) world.addCollisionObject(&e->object, kSolid, kBody);
        if (role == Role::Queried) world.addCollisionObject(&e->object, 0, 0);
        e->role = role;
      }
      if (e->role == Role::Out) continue;
      e->object.setWorldTransform(transformOf(poseOf(c)));
      world.updateSingleAabb(&e->object);
    }
  }

  // Places moved colliders again without looking at their parts (after bodies were written back).
  void syncPoses() {
    for (Entry* e : inOrder) {
      if (e->role == Role::Out) continue;
      e->object.setWorldTransform(transformOf(poseOf(*e->collider)));
      world.updateSingleAabb(&e->object);
    }
  }

  // One rigid body per dynamic body, rebuilt when its solid colliders change; moves and velocities
  // set from outside since the last step are taken over.
  void syncBodies() {
    std::map<BodyKey, std::vector<Entry*>> members;
    for (Entry* e : inOrder)
      if (e->role != Role::Out && e->owner && !e->owner->body()->kinematic())
        members[bodyKey(*e->owner)].push_back(e);

    for (auto it = bodies.begin(); it != bodies.end();) {
      if (members.count(it->first)) {
        ++it;
        continue;
      }
      if (it->second.rigid) world.removeRigidBody(it->second.rigid.get());
      it = bodies.erase(it);
    }

    for (auto& [key, list] : members) {
      SceneObject& owner = *list.front()->owner;
      DynamicBody& b = bodies[key];
      const bool fresh = !b.rigid;
      b.owner = owner.ref();
      b.members.clear();
      std::vector<DynamicBody::Part> parts;
      const Vec3 op = owner.position();
      const Quat inv = glm::inverse(owner.rotation());
      for (Entry* e : list) {
        b.members.push_back(e->collider);
        if (e->collider->trigger) continue;
        const Pose p = poseOf(*e->collider);
        parts.push_back({e->collider, e->key, inv * (p.position - op), glm::normalize(inv * p.rotation)});
      }
      if (fresh || parts != b.parts) rebuild(b, owner, std::move(parts));

      Body& body = *owner.body();
      if (fresh || owner.position() != b.lastPosition || owner.rotation() != b.lastRotation) {
        const btTransform t(bt(owner.rotation()), bt(owner.position()));
        b.rigid->setWorldTransform(t);
        b.rigid->setInterpolationWorldTransform(t);
      }
      if (fresh || body.velocity != b.lastVelocity) {
        b.rigid->setLinearVelocity(bt(body.velocity));
        b.rigid->setInterpolationLinearVelocity(bt(body.velocity));
      }
    }
  }

  void rebuild(DynamicBody& b, SceneObject& owner, std::vector<DynamicBody::Part> parts) {
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    if (b.rigid) {
      linear = b.rigid->getLinearVelocity();
      angular = b.rigid->getAngularVelocity();
      world.removeRigidBody(b.rigid.get());
    } else {
      linear = bt(owner.body()->velocity);
    }
    b.rigid.reset();
    b.parts = std::move(parts);
    b.partShapes.clear();
    b.shape = std::make_unique<btCompoundShape>();
    for (auto& p : b.parts) {
      b.partShapes.push_back(makeShape(p.key));
      b.shape->addChildShape(btTransform(bt(p.rotation), bt(p.position)), b.partShapes.back().get());
    }
    const btScalar mass = 1;
    btVector3 inertia(0, 0, 0);
    if (!b.parts.empty()) b.shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.shape.get(), inertia);
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserIndex(kBodyObject);
    b.rigid->setUserPointer(&b);
    // A body at rest must still fall when what it lies on goes away.
    b.rigid->setActivationState(DISABLE_DEACTIVATION);
    const btTransform t(bt(owner.rotation()), bt(owner.position()));
    b.rigid->setWorldTransform(t);
    b.rigid->setInterpolationWorldTransform(t);
    b.rigid->setLinearVelocity(linear);
    b.rigid->setAngularVelocity(angular);
    world.addRigidBody(b.rigid.get(), kBody, kSolid | kBody);
  }

  void writeBackBodies() {
    for (auto& [key, b] : bodies) {
      SceneObject* owner = b.owner.get();
      if (!owner || !owner->body()) continue;
      const btTransform& t = b.rigid->getWorldTransform();
      owner->setPosition(toVec(t.getOrigin()));
      owner->setRotation(toQuat(t.getRotation()));
      owner->body()->velocity = toVec(b.rigid->getLinearVelocity());
      // Read back what the object holds, so that only a later outside change counts as a move.
      b.lastPosition = owner->position();
      b.lastRotation = owner->rotation();
      b.lastVelocity = owner->body()->velocity;
    }
  }

  // ---- triggers ----

  struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::set<Entry*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return o != self && o->getUserIndex() == kColliderObject;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
      if (cp.getDistance() > 0) return 0;  // near, not touching
      const btCollisionObject* other = a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
      found.insert(static_cast<Entry*>(other->getUserPointer()));
      return 0;
    }
  };

  void reportTriggers(std::vector<TriggerReport>& out) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, ActivePair> now;
    for (Entry* e : inOrder) {
      if (e->role == Role::Out || !e->collider->trigger) continue;
      OverlapCallback cb;
      cb.self = &e->object;
      world.contactTest(&e->object, cb);
      for (Entry* o : cb.found) {
        if (o->role == Role::Out) continue;
        if (!e->owner && !o->owner) continue;  // two static colliders
        if (e->owner && e->owner == o->owner) continue;  // parts of one body
        if (isIgnored(e->collider, o->collider)) continue;
        // Two triggers make one pair, keyed by the one added first.
        Entry* trigger = e;
        Entry* other = o;
        if (o->collider->trigger && o->order < e->order) std::swap(trigger, other);
        now[{trigger->order, other->order}] = {trigger->collider, other->collider};
      }
    }

    for (auto& [key, p] : pairs) {
      if (now.count(key)) continue;
      // A pair that lost a collider to deactivation, disabling or ignoring ends without a report.
      if (!takesPart(p.trigger) || !takesPart(p.other) || isIgnored(p.trigger, p.other)) continue;
      out.push_back({TriggerReport::Kind::Leave, p.trigger, p.other});
    }
    for (auto& [key, p] : now) {
      if (!pairs.count(key)) out.push_back({TriggerReport::Kind::Enter, p.trigger, p.other});
      out.push_back({TriggerReport::Kind::Stay, p.trigger, p.other});
    }
    pairs = std::move(now);
  }

  bool takesPart(const Collider* c) const {
    auto it = entries.find(c);
    return it != entries.end() && it->second->role != Role::Out;
  }

  // ---- ray casts ----

  struct RayCallback final : btCollisionWorld::RayResultCallback {
    Vec3 origin{0};
    bool hitTriggers = true;
    Entry* best = nullptr;
    btScalar bestFraction = 2;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() != kColliderObject) return false;
      auto* e = static_cast<const Entry*>(o->getUserPointer());
      const Collider& c = *e->collider;
      if (c.object().layer() == Layer::IgnoreRaycast) return false;
      if (c.trigger && !hitTriggers) return false;
      // A ray from inside a collider does not see it (the view from inside the player's capsule).
      const Pose p = poseOf(c);
      return !containsLocal(e->key, glm::inverse(p.rotation) * (origin - p.position));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
      auto* e = static_cast<Entry*>(r.m_collisionObject->getUserPointer());
      if (r.m_hitFraction < bestFraction || (r.m_hitFraction == bestFraction && e->order < best->order)) {
        best = e;
        bestFraction = r.m_hitFraction;
      }
      // Keep collecting: equal hits are settled by order above, not by Bullet's visiting order.
      return m_closestHitFraction;
    }
  };

  std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
    const float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return std::nullopt;
    const Vec3 dir = direction / len;
    const float reach = std::min(maxDistance, kMaxRayLength);
    syncColliders();
    const Vec3 to = origin + dir * reach;
    RayCallback cb;
    cb.origin = origin;
    cb.hitTriggers = hitTriggers;
    world.rayTest(bt(origin), bt(to), cb);
    if (!cb.best) return std::nullopt;
    RayHit hit;
    hit.collider = cb.best->collider;
    SceneObject* owner = cb.best->collider->object().bodyOwner();
    hit.object = owner ? owner : &cb.best->collider->object();
    hit.distance = static_cast<float>(cb.bestFraction) * reach;
    hit.point = origin + dir * hit.distance;
    return hit;
  }

  // ---- the step ----

  void step(float dt, std::vector<TriggerReport>& out) {
    syncColliders();
    syncBodies();
    if (!bodies.empty()) {
      world.stepSimulation(dt, 0);
      writeBackBodies();
      syncPoses();
    }
    reportTriggers(out);
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::add(Collider& c) { impl_->add(c); }
void PhysicsWorld::remove(Collider& c) { impl_->remove(c); }
void PhysicsWorld::clear() { impl_->clear(); }
void PhysicsWorld::step(float dt, std::vector<TriggerReport>& out) { impl_->step(dt, out); }
std::optional<RayHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
  return impl_->raycast(origin, direction, maxDistance, hitTriggers);
}
void PhysicsWorld::ignore(Collider& a, Collider& b, bool on) { impl_->setIgnored(a, b, on); }

}  // namespace mk
