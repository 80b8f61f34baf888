// Bringing the scene into Bullet before each step and ray cast: colliders placed, reshaped or moved
// between roles only when what they are built from changed, and one rigid body per dynamic body.
#include "host/physics/physics_world_impl.h"

namespace mk {

namespace {
constexpr std::size_t kManyAdded = 64;  // from here on, colliders added at once go in scattered order
// The static tree's rebuild splits it top down until this few leaves are left, then pairs those up
// bottom up, each pairing a search over every two of them. Bullet's default, 128, makes that search
// most of the rebuild (18 ms at 2,000 boxes in a row, 73 ms at 8,000); from 2 to 8 a rebuild takes
// 0.3 and 1.5 ms and leaves a tree as deep and as quick to ask (BM_StaticTreeRebuild, _Query).
constexpr int kRebuildBottomUpBelow = 4;
constexpr btScalar kSleepBelow = 0.2f;  // a body slower than this (m/s, rad/s) for two seconds sleeps
constexpr btScalar kWakeSlack = 0.1f;   // a solid this near a sleeping body's box may bear on it
}  // namespace

void PhysicsWorld::Impl::gatherDue() {
  due.clear();
  const std::size_t added = fresh.size();
  for (Entry* e : fresh) {
    e->due = true;
    due.push_back(e);
  }
  fresh.clear();
  for (ObjectRef r : movedObjects) {
    SceneObject* o = r.get();
    if (!o) continue;
    Bookkeeping::settled(*o);
    Collider* c = o->collider();
    if (!c) continue;
    auto it = entries.find(c);
    if (it == entries.end() || it->second->due) continue;
    it->second->due = true;
    due.push_back(it->second.get());
  }
  movedObjects.clear();
  std::sort(due.begin(), due.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
  if (added >= kManyAdded) {
    // A fixed scatter (the same every run), so that Bullet sees the same calls each time.
    std::uint32_t r = 0x9e3779b9u;
    for (std::size_t i = due.size(); i > 1; --i) {
      r ^= r << 13;
      r ^= r >> 17;
      r ^= r << 5;
      std::swap(due[i - 1], due[r % i]);
    }
  }
}

void PhysicsWorld::Impl::syncColliders() {
  ++syncs;
  memo.valid = false;
  gatherDue();
  for (std::size_t i = 0; i < due.size(); ++i) {
    Entry* e = due[i];
    e->due = false;
    sync(*e);
  }
  due.clear();
  if (membersStale) {
    dynamicMembers.clear();
    riders.clear();
    for (Entry* e : inOrder) {
      if (e->member) dynamicMembers.push_back(e);
      if (e->riding) riders.push_back(e);
    }
    membersStale = false;
  }
}

const PhysicsWorld::Impl::ParentMemo& PhysicsWorld::Impl::parentOf(const SceneObject& o) {
  SceneObject* p = o.parent();
  if (memo.valid && memo.parent == p) return memo;
  memo = ParentMemo{true, p};
  if (!p) return memo;
  memo.position = p->position();
  memo.rotation = p->rotation();
  for (SceneObject* q = p; q; q = q->parent()) {
    const Body* body = q->body();
    if (!body) continue;
    if (!memo.owner) memo.owner = q;
    if (!body->kinematic()) {
      memo.rides = true;
      break;
    }
  }
  return memo;
}

PhysicsWorld::Impl::Inputs PhysicsWorld::Impl::inputsOf(const SceneObject& o, const Collider& c, const ParentMemo& m) {
  return {m.parent, o.localPosition(), o.localRotation(), c.center(), m.position, m.rotation};
}

void PhysicsWorld::Impl::sync(Entry& e) {
  Collider& c = *e.collider;
  SceneObject& o = c.object();
  const bool in = c.enabled() && o.active();
  const ParentMemo* m = in ? &parentOf(o) : nullptr;
  SceneObject* owner = nullptr;
  bool rides = false;
  if (m) {
    const Body* body = o.body();
    owner = body ? &o : m->owner;
    rides = (body && !body->kinematic()) || m->rides;
  }
  const bool dynamic = owner && !owner->body()->kinematic();
  const Role role = !in ? Role::Out : (c.trigger() || dynamic) ? Role::Queried : Role::Solid;
  const int group = role == Role::Out ? 0 : c.trigger() ? kTrigger : role == Role::Solid ? kSolid : kQueried;
  const bool kinematic = owner && !dynamic;

  const ShapeKey key = shapeKey(c);
  const bool reshape = !e.shape || !(key == e.key);
  if (o.layer() != e.layer) {
    e.layer = o.layer();
    raysStale();
  }
  if (reshape || group != e.group || kinematic != e.kinematic || owner != e.owner) {
    raysStale();
    if (e.role == Role::Solid) wakeBodiesNear(e.object);
    takeOut(e);
    if (reshape) {
      e.key = key;
      e.shape = makeShape(key);
      e.object.setCollisionShape(e.shape.get());
    }
    e.kinematic = kinematic;
    e.owner = owner;
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT;
    if (role == Role::Solid) flags = kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    e.object.setCollisionFlags(flags);
    // A static solid is never active, as Bullet keeps its own static bodies: its pairs with a body
    // asleep are then passed over until something wakes the body.
    e.object.forceActivationState(role == Role::Solid && !kinematic ? ISLAND_SLEEPING : ACTIVE_TAG);
    e.pose = poseOf(c);
    e.inputs = m ? inputsOf(o, c, *m) : Inputs{};
    e.object.setWorldTransform(transformOf(e.pose));
    e.changedAt = syncs;
    // The role and group are set first: adding makes the new object's pairs at once.
    e.role = role;
    e.group = group;
    if (role != Role::Out) world.addCollisionObject(&e.object, group, maskOf(group));
    if (role == Role::Solid) wakeBodiesNear(e.object);
  } else if (m) {
    place(e, *m);
  }
  e.rides = rides;
  const bool member = role != Role::Out && dynamic;
  const bool riding = role != Role::Out && rides;
  if (member != e.member || riding != e.riding) membersStale = true;
  e.member = member;
  e.riding = riding;
}

void PhysicsWorld::Impl::place(Entry& e, const ParentMemo& m) {
  const Collider& c = *e.collider;
  const Inputs now = inputsOf(c.object(), c, m);
  if (now == e.inputs) return;
  e.inputs = now;
  const Pose p = poseOf(c);
  if (samePose(p, e.pose)) return;
  e.pose = p;
  raysStaleIfNear(e.object);
  if (e.role == Role::Solid) wakeBodiesNear(e.object);
  e.object.setWorldTransform(transformOf(p));
  world.updateSingleAabb(&e.object);
  raysStaleIfNear(e.object);
  if (e.role == Role::Solid) wakeBodiesNear(e.object);
  e.changedAt = syncs;
}

void PhysicsWorld::Impl::placeRiders() {
  memo.valid = false;
  for (Entry* e : riders) place(*e, parentOf(e->collider->object()));
}

void PhysicsWorld::Impl::syncBodies() {
  if (dynamicMembers.empty() && bodies.empty()) return;
  std::map<BodyKey, std::vector<Entry*>> members;
  for (Entry* e : dynamicMembers) members[bodyKey(*e->owner)].push_back(e);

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
      if (e->collider->trigger()) continue;
      const Pose p = poseOf(*e->collider);
      parts.push_back({e->collider, e->key, inv * (p.position - op), glm::normalize(inv * p.rotation)});
    }
    if (fresh || parts != b.parts) rebuild(b, owner, std::move(parts));

    Body& body = *owner.body();
    if (fresh || owner.position() != b.lastPosition || owner.rotation() != b.lastRotation) {
      const btTransform t(bt(owner.rotation()), bt(owner.position()));
      b.rigid->setWorldTransform(t);
      b.rigid->setInterpolationWorldTransform(t);
      bodiesWake = true;
    }
    if (fresh || body.velocity != b.lastVelocity) {
      b.rigid->setLinearVelocity(bt(body.velocity));
      b.rigid->setInterpolationLinearVelocity(bt(body.velocity));
      bodiesWake = true;
    }
  }
  if (bodiesWake) {
    for (auto& [key, b] : bodies) b.rigid->activate(true);
    bodiesWake = false;
  }
}

void PhysicsWorld::Impl::wakeBodiesNear(const btCollisionObject& o) {
  const btBroadphaseProxy* p = o.getBroadphaseHandle();
  if (!p) return;
  const btVector3 slack(kWakeSlack, kWakeSlack, kWakeSlack);
  for (auto& [key, b] : bodies) {
    const btBroadphaseProxy* q = b.rigid ? b.rigid->getBroadphaseHandle() : nullptr;
    if (q && !b.rigid->isActive() && TestAabbAgainstAabb2(p->m_aabbMin - slack, p->m_aabbMax + slack, q->m_aabbMin, q->m_aabbMax))
      b.rigid->activate(true);
  }
}

void PhysicsWorld::Impl::rebuild(DynamicBody& b, SceneObject& owner, std::vector<DynamicBody::Part> parts) {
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
  // Bullet's own thresholds (0.8 m/s, 1 rad/s) would stop a body still sliding; only one at rest sleeps.
  b.rigid->setSleepingThresholds(kSleepBelow, kSleepBelow);
  bodiesWake = true;
  const btTransform t(bt(owner.rotation()), bt(owner.position()));
  b.rigid->setWorldTransform(t);
  b.rigid->setInterpolationWorldTransform(t);
  b.rigid->setLinearVelocity(linear);
  b.rigid->setAngularVelocity(angular);
  world.addRigidBody(b.rigid.get(), kBody, maskOf(kBody));
}

void PhysicsWorld::Impl::writeBackBodies() {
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

void PhysicsWorld::Impl::keepBroadphase(bool simulated) {
  if (!simulated) world.computeOverlappingPairs();
  btDbvt& fixed = broadphase.m_sets[1];
  if (fixed.m_leaves > 2 * fixedLeavesAtOptimize + 16) {
    fixed.optimizeTopDown(kRebuildBottomUpBelow);
    fixedLeavesAtOptimize = fixed.m_leaves;
  }
}

}  // namespace mk
