// The physics world on Bullet.
//
// Every collider is one Bullet collision object placed from its scene object. Static colliders and
// the solid colliders of kinematic bodies take part in the simulation as fixed or moved obstacles.
// Each dynamic body is one rigid body whose compound shape copies its solid colliders; the colliders
// themselves are then only queried (triggers, ray casts) and follow the body's object once the step
// has written it back.
//
// Each step visits the colliders added since the last one and those whose objects are marked "moved"
// (a transform, collider, body or activation changed, here or above), and touches Bullet only for
// those whose pose or part really changed. Trigger pairs come from the broadphase's own pair list, kept up to date as boxes
// move; a pair is confirmed by a narrow-phase contact test only while the two boxes overlap, and that
// test runs again only when one of the two moved or changed.
#include "host/physics/physics_world_impl.h"

#include <cassert>
#include <cmath>

namespace mk {

void PhysicsWorld::Impl::add(Collider& c) {
  if (entries.count(&c)) return;
  auto e = std::make_unique<Entry>();
  e->collider = &c;
  e->order = nextOrder++;
  e->object.setUserIndex(kColliderObject);
  e->object.setUserPointer(e.get());
  inOrder.push_back(e.get());
  fresh.push_back(e.get());
  entries.emplace(&c, std::move(e));
}

void PhysicsWorld::Impl::remove(Collider& c) {
  auto it = entries.find(&c);
  if (it == entries.end()) return;
  Entry& e = *it->second;
  raysStale();
  if (e.role == Role::Solid) wakeBodiesNear(e.object);
  takeOut(e);
  forgetPairsOf(&c);
  std::erase_if(ignored, [&](const ColliderPair& p) { return p.first == &c || p.second == &c; });
  for (auto& [key, b] : bodies) std::erase(b.members, &c);
  std::erase(inOrder, &e);
  std::erase(fresh, &e);
  std::erase(due, &e);
  std::erase(dynamicMembers, &e);
  std::erase(riders, &e);
  entries.erase(it);
  assert(listsAgree());
}

void PhysicsWorld::Impl::clear() {
  raysStale();
  for (auto& [key, b] : bodies)
    if (b.rigid) world.removeRigidBody(b.rigid.get());
  bodies.clear();
  for (Entry* e : inOrder) takeOut(*e);
  inOrder.clear();
  entries.clear();
  ignored.clear();
  pairs.clear();
  candidates.clear();
  candidateAt.clear();
  dynamicMembers.clear();
  riders.clear();
  membersStale = false;
  fresh.clear();
  due.clear();
  for (ObjectRef r : movedObjects)
    if (SceneObject* o = r.get()) Bookkeeping::settled(*o);
  movedObjects.clear();
  fixedLeavesAtOptimize = 0;
  assert(listsAgree() && entries.empty() && bodies.empty() && pairs.empty() && candidateAt.empty());
}

void PhysicsWorld::Impl::takeOut(Entry& e) {
  if (e.role != Role::Out) world.removeCollisionObject(&e.object);
  e.role = Role::Out;
  e.group = 0;
}

void PhysicsWorld::Impl::forgetPairsOf(const Collider* c) {
  std::erase_if(pairs, [&](const ActivePair& p) { return p.trigger == c || p.other == c; });
}

void PhysicsWorld::Impl::setIgnored(Collider& a, Collider& b, bool on) {
  if (&a == &b) return;
  const ColliderPair p = ordered(&a, &b);
  bodiesWake = true;
  if (on) {
    ignored.insert(p);
    std::erase_if(pairs, [&](const ActivePair& x) { return ordered(x.trigger, x.other) == p; });
    // The contacts Bullet keeps of a pair that touched would hold the two together still.
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (ignoredBetween(m->getBody0(), m->getBody1())) m->clearManifold();
    }
  } else {
    ignored.erase(p);
  }
}

void PhysicsWorld::Impl::collidersOf(const btCollisionObject* o, std::vector<const Collider*>& out) const {
  if (o->getUserIndex() == kColliderObject) {
    out.push_back(static_cast<const Entry*>(o->getUserPointer())->collider);
  } else if (o->getUserIndex() == kBodyObject) {
    for (auto& p : static_cast<const DynamicBody*>(o->getUserPointer())->parts) out.push_back(p.collider);
  }
}

bool PhysicsWorld::Impl::ignoredBetween(const btCollisionObject* a, const btCollisionObject* b) const {
  std::vector<const Collider*> ca, cb;
  collidersOf(a, ca);
  collidersOf(b, cb);
  for (auto* x : ca)
    for (auto* y : cb)
      if (isIgnored(x, y)) return true;
  return false;
}

void PhysicsWorld::Impl::addCandidate(Entry& a, Entry& b) {
  Entry* trigger = &a;
  Entry* other = &b;
  if (b.group == kTrigger && (a.group != kTrigger || b.order < a.order)) std::swap(trigger, other);
  const auto [it, added] = candidateAt.try_emplace(ordered(&a, &b), candidates.size());
  if (added) candidates.push_back({trigger, other});
}

void PhysicsWorld::Impl::dropCandidate(const Entry& a, const Entry& b) {
  auto it = candidateAt.find(ordered(&a, &b));
  if (it == candidateAt.end()) return;
  const std::size_t at = it->second;
  candidateAt.erase(it);
  if (at + 1 != candidates.size()) {
    candidates[at] = candidates.back();
    candidateAt[ordered(candidates[at].trigger, candidates[at].other)] = at;
  }
  candidates.pop_back();
}

void PhysicsWorld::Impl::dropCandidatesOf(const Entry& e) {
  for (std::size_t i = candidates.size(); i-- > 0;)
    if (candidates[i].trigger == &e || candidates[i].other == &e) dropCandidate(*candidates[i].trigger, *candidates[i].other);
}

bool PhysicsWorld::Impl::touches(Entry& a, Entry& b) {
  Touch t;
  world.contactPairTest(&a.object, &b.object, t);
  return t.touching;
}

bool PhysicsWorld::Impl::boxesOverlap(const Entry& a, const Entry& b) {
  const btBroadphaseProxy* p = a.object.getBroadphaseHandle();
  const btBroadphaseProxy* q = b.object.getBroadphaseHandle();
  return TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, q->m_aabbMin, q->m_aabbMax);
}

bool PhysicsWorld::Impl::clearlyInside(const Entry& box, const Entry& other) {
  if (box.key.shape != Shape::Box) return false;
  const btVector3 p = box.object.getWorldTransform().invXform(other.object.getWorldTransform().getOrigin());
  const Vec3 h = box.key.half - Vec3(kClearlyInside);
  return std::abs(p.x()) <= h.x && std::abs(p.y()) <= h.y && std::abs(p.z()) <= h.z;
}

bool PhysicsWorld::Impl::touchingNow(Candidate& p) {
  Entry& t = *p.trigger;
  Entry& o = *p.other;
  if (p.fresh || t.changedAt > p.testedAt || o.changedAt > p.testedAt) {
    const bool bothTriggers = o.group == kTrigger;
    p.touching = boxesOverlap(t, o) && (clearlyInside(t, o) || (bothTriggers && clearlyInside(o, t)) || touches(t, o) ||
                                        (bothTriggers && touches(o, t)));
    p.fresh = false;
    p.testedAt = syncs;
  }
  return p.touching;
}

void PhysicsWorld::Impl::reportTriggers(std::vector<TriggerReport>& out) {
  touching.clear();
  for (Candidate& p : candidates) {
    if (!touchingNow(p)) continue;
    Collider* t = p.trigger->collider;
    Collider* o = p.other->collider;
    if (!ignored.empty() && isIgnored(t, o)) continue;
    touching.push_back({{p.trigger->order, p.other->order}, t, o});
  }
  const auto byKey = [](const ActivePair& a, const ActivePair& b) { return a.key < b.key; };
  std::sort(touching.begin(), touching.end(), byKey);

  auto now = touching.begin();
  for (const ActivePair& p : pairs) {
    while (now != touching.end() && now->key < p.key) ++now;
    if (now != touching.end() && now->key == p.key) continue;
    // A pair that lost a collider to deactivation, disabling or ignoring ends without a report.
    if (!takesPart(p.trigger) || !takesPart(p.other) || isIgnored(p.trigger, p.other)) continue;
    out.push_back({TriggerReport::Kind::Leave, p.trigger, p.other});
  }
  auto before = pairs.cbegin();
  for (const ActivePair& p : touching) {
    while (before != pairs.cend() && before->key < p.key) ++before;
    if (before == pairs.cend() || before->key != p.key) out.push_back({TriggerReport::Kind::Enter, p.trigger, p.other});
    out.push_back({TriggerReport::Kind::Stay, p.trigger, p.other});
  }
  pairs.swap(touching);
}

bool PhysicsWorld::Impl::takesPart(const Collider* c) const {
  auto it = entries.find(c);
  return it != entries.end() && it->second->role != Role::Out;
}

std::optional<RayHit> PhysicsWorld::Impl::raycast(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
  const float len = glm::length(direction);
  if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return std::nullopt;
  const Vec3 dir = direction / len;
  const float reach = std::min(maxDistance, kMaxRayLength);
  syncColliders();
  if (lastRay.asks(origin, direction, maxDistance, hitTriggers)) return lastRay.hit;
  const Vec3 to = origin + dir * reach;
  RayCallback cb;
  cb.origin = origin;
  cb.hitTriggers = hitTriggers;
  const bool again = lastRay.sameRay(origin, direction, maxDistance, hitTriggers);
  castRay(bt(origin), bt(to), cb, {again ? &lastRay.tests : nullptr, lastRay.syncedAt}, rayTests);
  const btVector3 slack(kRayBoxSlack, kRayBoxSlack, kRayBoxSlack);
  lastRay.valid = true;
  lastRay.origin = origin;
  lastRay.direction = direction;
  lastRay.maxDistance = maxDistance;
  lastRay.hitTriggers = hitTriggers;
  lastRay.lo = bt(glm::min(origin, to)) - slack;
  lastRay.hi = bt(glm::max(origin, to)) + slack;
  lastRay.hit.reset();
  lastRay.tests.swap(rayTests);
  lastRay.syncedAt = syncs;
  if (!cb.best) return std::nullopt;
  RayHit hit;
  hit.collider = cb.best->collider;
  SceneObject* owner = cb.best->collider->object().bodyOwner();
  hit.object = owner ? owner : &cb.best->collider->object();
  hit.distance = static_cast<float>(cb.bestFraction) * reach;
  hit.point = origin + dir * hit.distance;
  lastRay.hit = hit;
  return hit;
}

void PhysicsWorld::Impl::castRay(const btVector3& from, const btVector3& to, RayCallback& cb, EarlierTests earlier,
                                 std::vector<RayTest>& tests) {
  // The broadphase's walk along the ray, set up as btCollisionWorld::rayTest sets it up, so that it
  // meets the same colliders; they are kept, not tested at once.
  struct Gather final : btBroadphaseRayCallback {
    RayCallback* cb = nullptr;
    std::vector<RayCandidate>* out = nullptr;
    bool process(const btBroadphaseProxy* p) override {
      if (cb->needsCollision(const_cast<btBroadphaseProxy*>(p)))
        out->push_back({static_cast<btCollisionObject*>(p->m_clientObject), 0});
      return true;
    }
  } gather;
  btVector3 dir = to - from;
  dir.normalize();
  for (int i = 0; i < 3; ++i) {
    gather.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    gather.m_signs[i] = gather.m_rayDirectionInverse[i] < 0;
  }
  gather.m_lambda_max = dir.dot(to - from);
  gather.cb = &cb;
  gather.out = &rayCandidates;
  rayCandidates.clear();
  broadphase.rayTest(from, to, gather);

  // Nearest box first: Bullet's test of a collider stops at the first point of the ray within
  // 0.01 of its shape, so a hit lies inside the collider's box widened by that. A collider whose
  // box, widened by twice that, the ray enters farther than the nearest hit so far cannot be hit
  // nearer, nor as near; it and every one after it are left untested. Each test's answer is its
  // own (the callback keeps the nearest, equal ones settled by order), so the hit is the one
  // testing them all finds.
  const btVector3 widen(kRayHitTolerance, kRayHitTolerance, kRayHitTolerance);
  for (RayCandidate& c : rayCandidates) {
    const btBroadphaseProxy* p = c.object->getBroadphaseHandle();
    const btVector3 lo = p->m_aabbMin - widen, hi = p->m_aabbMax + widen;
    btScalar enter = 0;
    for (int i = 0; i < 3; ++i) {
      if (dir[i] == btScalar(0)) continue;
      const btScalar t1 = (lo[i] - from[i]) / dir[i], t2 = (hi[i] - from[i]) / dir[i];
      enter = std::max(enter, std::min(t1, t2));
    }
    c.enter = std::isfinite(enter) ? enter : 0;
  }
  std::stable_sort(rayCandidates.begin(), rayCandidates.end(),
                   [](const RayCandidate& a, const RayCandidate& b) { return a.enter < b.enter; });
  btTransform fromT, toT;
  fromT.setIdentity();
  fromT.setOrigin(from);
  toT.setIdentity();
  toT.setOrigin(to);
  const btScalar length = (to - from).length();
  tests.clear();
  for (const RayCandidate& c : rayCandidates) {
    if (cb.best && c.enter > cb.bestFraction * length) break;
    Entry* e = entryOf(c.object);
    const RayTest* before = nullptr;
    if (earlier.tests && e->changedAt <= earlier.syncedAt)
      for (const RayTest& t : *earlier.tests)
        if (t.entry == e && t.order == e->order) before = &t;
    if (before) {
      if (before->hit) cb.consider(e, before->fraction);
      tests.push_back(*before);
      continue;
    }
    cb.hitNow = false;
    btCollisionWorld::rayTestSingle(fromT, toT, c.object, c.object->getCollisionShape(), c.object->getWorldTransform(), cb);
    tests.push_back({e, e->order, cb.hitNow, cb.hitAt});
  }
}

void PhysicsWorld::Impl::solidsNear(Vec3 lo, Vec3 hi, std::vector<Collider*>& out) {
  struct Near final : btBroadphaseAabbCallback {
    std::vector<Collider*>* out = nullptr;
    bool process(const btBroadphaseProxy* p) override {
      if (const Entry* e = entryOf(p); e && e->role == Role::Solid) out->push_back(e->collider);
      return true;
    }
  } near;
  near.out = &out;
  broadphase.aabbTest(bt(lo), bt(hi), near);
  for (Entry* e : fresh) out.push_back(e->collider);
  for (ObjectRef r : movedObjects)
    if (SceneObject* o = r.get(); o && o->collider() && entries.count(o->collider())) out.push_back(o->collider());
}

void PhysicsWorld::Impl::step(float dt, std::vector<TriggerReport>& out) {
  syncColliders();
  syncBodies();
  const bool simulated = !bodies.empty();
  if (simulated) {
    world.stepSimulation(dt, 0);
    writeBackBodies();
    placeRiders();
  }
  keepBroadphase(simulated);
  reportTriggers(out);
}


PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::add(Collider& c) { impl_->add(c); }
void PhysicsWorld::remove(Collider& c) { impl_->remove(c); }
void PhysicsWorld::clear() { impl_->clear(); }
void PhysicsWorld::moved(SceneObject& o) { impl_->moved(o); }
void PhysicsWorld::step(float dt, std::vector<TriggerReport>& out) { impl_->step(dt, out); }
std::optional<RayHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
  return impl_->raycast(origin, direction, maxDistance, hitTriggers);
}
void PhysicsWorld::solidsNear(Vec3 lo, Vec3 hi, std::vector<Collider*>& out) { impl_->solidsNear(lo, hi, out); }
void PhysicsWorld::ignore(Collider& a, Collider& b, bool on) { impl_->setIgnored(a, b, on); }

bool PhysicsWorld::ignored(const Collider& a, const Collider& b) const {
  return !impl_->ignored.empty() && impl_->isIgnored(&a, &b);
}

}  // namespace mk
