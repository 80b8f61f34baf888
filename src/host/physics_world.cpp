// The physics world on Bullet.
//
// Every collider is one Bullet collision object placed from its scene object. Static colliders and
// the solid colliders of kinematic bodies take part in the simulation as fixed or moved obstacles.
// Each dynamic body is one rigid body whose compound shape copies its solid colliders; the colliders
// themselves are then only queried (triggers, ray casts) and follow the body's object once the step
// has written it back.
//
// Each step compares every collider with what was last placed and touches Bullet only for those that
// moved or changed. Trigger pairs come from the broadphase's own pair list, kept up to date as boxes
// move; a pair is confirmed by a narrow-phase contact test only while the two boxes overlap, and that
// test runs again only when one of the two moved or changed.
#include "host/physics_world.h"

#include "platform/object.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace mk {
namespace {

// What a Bullet object stands for, in its user index.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

// Broadphase groups and whom each meets. Two solid colliders never need a pair, so only bodies meet
// solids and each other; triggers meet every collider, and the queried colliders of dynamic bodies
// meet triggers only.
constexpr int kSolid = 1 << 8;    // static colliders and the solid colliders of kinematic bodies
constexpr int kBody = 1 << 9;     // the rigid bodies of dynamic bodies
constexpr int kTrigger = 1 << 10;
constexpr int kQueried = 1 << 11;  // the solid colliders of dynamic bodies

int maskOf(int group) {
  switch (group) {
    case kSolid: return kBody | kTrigger;
    case kBody: return kSolid | kBody;
    case kTrigger: return kSolid | kTrigger | kQueried;
    case kQueried: return kTrigger;
  }
  return 0;
}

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
bool samePose(const Pose& a, const Pose& b) { return a.position == b.position && a.rotation == b.rotation; }

btTransform transformOf(const Pose& p) { return btTransform(bt(p.rotation), bt(p.position)); }

using ColliderPair = std::pair<const Collider*, const Collider*>;
template <class T>
std::pair<const T*, const T*> ordered(const T* a, const T* b) {
  return a < b ? std::pair<const T*, const T*>{a, b} : std::pair<const T*, const T*>{b, a};
}

// Bodies are told apart by their object's slot and generation, so a reused address is a new body.
using BodyKey = std::pair<std::uint32_t, std::uint32_t>;
BodyKey bodyKey(const SceneObject& o) { return {o.slot(), o.generation()}; }

struct PointerPairHash {
  template <class A, class B>
  std::size_t operator()(const std::pair<A*, B*>& p) const {
    const std::size_t a = std::hash<const void*>()(p.first), b = std::hash<const void*>()(p.second);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
  }
};

}  // namespace

struct PhysicsWorld::Impl {
  // How a collider takes part: not at all (disabled, inactive), in the simulation, or queried only.
  enum class Role { Out, Solid, Queried };

  // What a collider's pose is worked out from: while all of it stays the same, so does the pose.
  // Compared bit for bit (no padding to compare): a value that reads the same gives the same pose.
  struct Inputs {
    const SceneObject* parent = nullptr;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 center{0};
    Vec3 parentPosition{0};
    Quat parentRotation{1, 0, 0, 0};
    float unused = 0;
    bool operator==(const Inputs& o) const { return std::memcmp(this, &o, sizeof(Inputs)) == 0; }
  };
  static_assert(sizeof(Inputs) == sizeof(void*) + 18 * sizeof(float), "Inputs has no padding");

  // A parent's world pose and the body its children's colliders belong to, worked out once for a
  // run of siblings in one sync.
  struct ParentMemo {
    bool valid = false;
    const SceneObject* parent = nullptr;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    SceneObject* owner = nullptr;  // the nearest body at or above the parent
    bool rides = false;            // a dynamic body at or above the parent
  };

  // What every sync reads comes first and together; Bullet's object, read only on a change, last.
  struct Entry {
    Collider* collider = nullptr;
    std::uint64_t order = 0;  // when it was added: the stable order of reports and equal hits
    ShapeKey key;
    std::unique_ptr<btConvexShape> shape;
    Role role = Role::Out;
    int group = 0;  // its broadphase group while it takes part
    bool kinematic = false;
    bool rides = false;            // its pose follows a dynamic body (its own or one further up)
    SceneObject* owner = nullptr;  // the object of the body it belongs to, as of the last sync
    Pose pose;                     // where it was last placed
    Inputs inputs;                 // what that pose was worked out from
    std::uint64_t changedAt = 0;   // the sync that last placed, reshaped or added it
    btCollisionObject object;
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

  // A trigger and another collider whose broadphase boxes met; `touching` is the last contact test.
  struct Candidate {
    Entry* trigger;  // of two triggers, the one added first
    Entry* other;
    bool fresh = true;
    bool touching = false;
    std::uint64_t testedAt = 0;
  };

  using PairKey = std::pair<std::uint64_t, std::uint64_t>;  // (trigger order, other order)
  struct ActivePair {
    PairKey key;
    Collider* trigger;
    Collider* other;
  };

  static Entry* entryOf(const btCollisionObject* o) {
    return o->getUserIndex() == kColliderObject ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
  }
  static Entry* entryOf(const btBroadphaseProxy* p) { return entryOf(static_cast<const btCollisionObject*>(p->m_clientObject)); }

  // Pairs set to ignore each other never collide, whichever Bullet objects stand for them. Queried
  // colliders never collide at all: their pairs are for trigger reports, tested by reportTriggers.
  class Dispatcher final : public btCollisionDispatcher {
   public:
    Dispatcher(btCollisionConfiguration* config, Impl& impl) : btCollisionDispatcher(config), impl_(impl) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
      if (queried(a) || queried(b)) return false;
      if (!btCollisionDispatcher::needsCollision(a, b)) return false;
      return impl_.ignored.empty() || !impl_.ignoredBetween(a, b);
    }

   private:
    static bool queried(const btCollisionObject* o) {
      const Entry* e = entryOf(o);
      return e && e->role == Role::Queried;
    }
    Impl& impl_;
  };

  // The broadphase makes no pair of two static colliders or of two parts of one body: neither ever
  // reports. A collider whose owner changes is added again, so its pairs are judged afresh.
  struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
      const Entry* a = entryOf(p0);
      const Entry* b = entryOf(p1);
      return !a || !b || a->owner != b->owner;
    }
  };

  // Told of every pair the broadphase adds or drops (the way ghost objects learn theirs); keeps the
  // ones with a trigger.
  struct PairTracker final : btOverlappingPairCallback {
    Impl* impl = nullptr;
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
      Entry* a = entryOf(p0);
      Entry* b = entryOf(p1);
      if (a && b && (a->group == kTrigger || b->group == kTrigger)) impl->addCandidate(*a, *b);
      return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override {
      Entry* a = entryOf(p0);
      Entry* b = entryOf(p1);
      if (a && b) impl->dropCandidate(*a, *b);
      return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher*) override {
      if (Entry* e = entryOf(p)) impl->dropCandidatesOf(*e);
    }
  };

  // The step refreshes the boxes of the rigid bodies it moves; colliders are placed by the sync, and
  // only when they moved.
  class DynamicsWorld final : public btDiscreteDynamicsWorld {
   public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
      for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) updateSingleAabb(m_nonStaticRigidBodies[i]);
    }
  };

  Impl() : dispatcher(&config, *this), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0, kGravity, 0));
    tracker.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&tracker);
  }
  ~Impl() {
    clear();
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
  }

  // Small pools: a world is made per run and per test, and Bullet's default pools (4,096 manifolds and
  // algorithms) cost more to set up than a small level's whole run; past them Bullet allocates as it goes.
  static btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
  }
  btDefaultCollisionConfiguration config{poolSizes()};
  Dispatcher dispatcher;
  PairFilter filter;
  PairTracker tracker;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world;

  std::unordered_map<const Collider*, std::unique_ptr<Entry>> entries;
  std::vector<Entry*> inOrder;
  std::uint64_t nextOrder = 0;
  std::uint64_t syncs = 0;  // how many syncs have run: the clock of changedAt and testedAt
  std::map<BodyKey, DynamicBody> bodies;
  std::set<ColliderPair> ignored;
  std::vector<Candidate> candidates;
  std::unordered_map<std::pair<const Entry*, const Entry*>, std::size_t, PointerPairHash> candidateAt;
  std::vector<ActivePair> pairs, touching;  // sorted by key: the last step's and this step's
  std::vector<Entry*> dynamicMembers, riders;  // as of the last sync
  ParentMemo memo;
  int fixedLeavesAtOptimize = 0;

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
    std::erase(dynamicMembers, &e);
    std::erase(riders, &e);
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
    candidates.clear();
    candidateAt.clear();
    dynamicMembers.clear();
    riders.clear();
    fixedLeavesAtOptimize = 0;
  }

  // Leaving the world drops its broadphase pairs, and with them its candidates.
  void takeOut(Entry& e) {
    if (e.role != Role::Out) world.removeCollisionObject(&e.object);
    e.role = Role::Out;
    e.group = 0;
  }

  void forgetPairsOf(const Collider* c) {
    std::erase_if(pairs, [&](const ActivePair& p) { return p.trigger == c || p.other == c; });
  }

  void setIgnored(Collider& a, Collider& b, bool on) {
    if (&a == &b) return;
    const ColliderPair p = ordered(&a, &b);
    if (on) {
      ignored.insert(p);
      std::erase_if(pairs, [&](const ActivePair& x) { return ordered(x.trigger, x.other) == p; });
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

  // ---- candidates: the broadphase pairs with a trigger ----

  void addCandidate(Entry& a, Entry& b) {
    Entry* trigger = &a;
    Entry* other = &b;
    if (b.group == kTrigger && (a.group != kTrigger || b.order < a.order)) std::swap(trigger, other);
    const auto [it, added] = candidateAt.try_emplace(ordered(&a, &b), candidates.size());
    if (added) candidates.push_back({trigger, other});
  }

  void dropCandidate(const Entry& a, const Entry& b) {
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

  void dropCandidatesOf(const Entry& e) {
    for (std::size_t i = candidates.size(); i-- > 0;)
      if (candidates[i].trigger == &e || candidates[i].other == &e) dropCandidate(*candidates[i].trigger, *candidates[i].other);
  }

  // ---- syncing the scene into Bullet ----

  // Brings every collider's part, shape and pose up to date with its object; Bullet hears only of
  // what changed, so a collider at rest keeps its box and its place in the broadphase's static tree.
  void syncColliders() {
    ++syncs;
    memo.valid = false;
    dynamicMembers.clear();
    riders.clear();
    for (Entry* e : inOrder) sync(*e);
  }

  const ParentMemo& parentOf(const SceneObject& o) {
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

  static Inputs inputsOf(const SceneObject& o, const Collider& c, const ParentMemo& m) {
    return {m.parent, o.localPosition(), o.localRotation(), c.center, m.position, m.rotation};
  }

  void sync(Entry& e) {
    Collider& c = *e.collider;
    SceneObject& o = c.object();
    const bool in = c.enabled && o.active();
    const ParentMemo* m = in ? &parentOf(o) : nullptr;
    SceneObject* owner = nullptr;
    bool rides = false;
    if (m) {
      const Body* body = o.body();
      owner = body ? &o : m->owner;
      rides = (body && !body->kinematic()) || m->rides;
    }
    const bool dynamic = owner && !owner->body()->kinematic();
    const Role role = !in ? Role::Out : (c.trigger || dynamic) ? Role::Queried : Role::Solid;
    const int group = role == Role::Out ? 0 : c.trigger ? kTrigger : role == Role::Solid ? kSolid : kQueried;
    const bool kinematic = owner && !dynamic;

    const ShapeKey key = shapeKey(c);
    const bool reshape = !e.shape || !(key == e.key);
    if (reshape || group != e.group || kinematic != e.kinematic || owner != e.owner) {
      takeOut(e);
      if (reshape) {
        e.key = key;
        e.shape = makeShape(key);
        e.object.setCollisionShape(e.shape.get());
      }
      e.kinematic = kinematic;
      e.owner = owner;
      int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT;
      if (role == Role::Solid)
        flags = kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
      e.object.setCollisionFlags(flags);
      e.pose = poseOf(c);
      e.inputs = m ? inputsOf(o, c, *m) : Inputs{};
      e.object.setWorldTransform(transformOf(e.pose));
      e.changedAt = syncs;
      // The role and group are set first: adding makes the new object's pairs at once.
      e.role = role;
      e.group = group;
      if (role != Role::Out) world.addCollisionObject(&e.object, group, maskOf(group));
    } else if (m) {
      place(e, *m);
    }
    e.rides = rides;
    if (role == Role::Out) return;
    if (dynamic) dynamicMembers.push_back(&e);
    if (rides) riders.push_back(&e);
  }

  // Places a taking-part collider again if its pose changed since it was last placed.
  void place(Entry& e, const ParentMemo& m) {
    const Collider& c = *e.collider;
    const Inputs now = inputsOf(c.object(), c, m);
    if (now == e.inputs) return;
    e.inputs = now;
    const Pose p = poseOf(c);
    if (samePose(p, e.pose)) return;
    e.pose = p;
    e.object.setWorldTransform(transformOf(p));
    world.updateSingleAabb(&e.object);
    e.changedAt = syncs;
  }

  // After the step wrote the bodies back: what rides on them moved.
  void placeRiders() {
    memo.valid = false;
    for (Entry* e : riders) place(*e, parentOf(e->collider->object()));
  }

  // One rigid body per dynamic body, rebuilt when its solid colliders change; moves and velocities
  // set from outside since the last step are taken over.
  void syncBodies() {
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
    world.addRigidBody(b.rigid.get(), kBody, maskOf(kBody));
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

  // The broadphase's upkeep, run by the simulation step when there is one: resting boxes move to its
  // static tree and pairs whose boxes parted are dropped a few at a time. The static tree is rebuilt
  // balanced whenever it has doubled since the last time, as boxes placed one by one (a level's
  // load) make a deep tree.
  void keepBroadphase(bool simulated) {
    if (!simulated) world.computeOverlappingPairs();
    btDbvt& fixed = broadphase.m_sets[1];
    if (fixed.m_leaves > 2 * fixedLeavesAtOptimize + 16) {
      fixed.optimizeTopDown();
      fixedLeavesAtOptimize = fixed.m_leaves;
    }
  }

  // ---- triggers ----

  struct Touch final : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      if (cp.getDistance() <= 0) touching = true;  // a point farther off is near, not touching
      return 0;
    }
  };

  bool touches(Entry& a, Entry& b) {
    Touch t;
    world.contactPairTest(&a.object, &b.object, t);
    return t.touching;
  }

  static bool boxesOverlap(const Entry& a, const Entry& b) {
    const btBroadphaseProxy* p = a.object.getBroadphaseHandle();
    const btBroadphaseProxy* q = b.object.getBroadphaseHandle();
    return TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, q->m_aabbMin, q->m_aabbMax);
  }

  // Whether the pair touches now; tested again only when one of the two moved or changed. Two
  // triggers touch when either one's test finds the other.
  bool touchingNow(Candidate& p) {
    Entry& t = *p.trigger;
    Entry& o = *p.other;
    if (p.fresh || t.changedAt > p.testedAt || o.changedAt > p.testedAt) {
      p.touching = boxesOverlap(t, o) && (touches(t, o) || (o.group == kTrigger && touches(o, t)));
      p.fresh = false;
      p.testedAt = syncs;
    }
    return p.touching;
  }

  void reportTriggers(std::vector<TriggerReport>& out) {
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
    const bool simulated = !bodies.empty();
    if (simulated) {
      world.stepSimulation(dt, 0);
      writeBackBodies();
      placeRiders();
    }
    keepBroadphase(simulated);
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
