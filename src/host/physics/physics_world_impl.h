#pragma once
// The physics world's own parts: what stands for a collider and a body in Bullet, the broadphase's
// helpers, and the state that the sync (physics_sync.cpp) and the steps (physics_world.cpp) share.
//
// Index of this file:
//   1. Bullet's user index, broadphase groups, keys
//   2. The world's state
//   3. Bookkeeping
//   4. Candidates: the broadphase pairs with a trigger
//   5. Syncing the scene into Bullet
//   6. Triggers
//   7. Ray casts
//   8. The step
#include "host/physics/bullet_shapes.h"
#include "host/physics/physics_world.h"

#include "host/level/bookkeeping.h"
#include "platform/object.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace mk {

// ---------------------------------------------------------------------------------------------
// Bullet's user index, broadphase groups, keys

// What a Bullet object stands for, in its user index.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

// Broadphase groups and whom each meets. Two solid colliders never need a pair, so only bodies meet
// solids and each other; triggers meet every collider, and the queried colliders of dynamic bodies
// meet triggers only.
constexpr int kSolid = 1 << 8;  // static colliders and the solid colliders of kinematic bodies
constexpr int kBody = 1 << 9;   // the rigid bodies of dynamic bodies
constexpr int kTrigger = 1 << 10;
constexpr int kQueried = 1 << 11;  // the solid colliders of dynamic bodies

inline int maskOf(int group) {
  switch (group) {
    case kSolid: return kBody | kTrigger;
    case kBody: return kSolid | kBody;
    case kTrigger: return kSolid | kTrigger | kQueried;
    case kQueried: return kTrigger;
  }
  return 0;
}

constexpr float kGravity = -9.81f;
constexpr float kMaxRayLength = 1e6f;  // an "infinite" ray from a component stays finite

using ColliderPair = std::pair<const Collider*, const Collider*>;
template <class T>
std::pair<const T*, const T*> ordered(const T* a, const T* b) {
  return a < b ? std::pair<const T*, const T*>{a, b} : std::pair<const T*, const T*>{b, a};
}

// Bodies are told apart by their object's slot and generation, so a reused address is a new body.
using BodyKey = std::pair<std::uint32_t, std::uint32_t>;
inline BodyKey bodyKey(const SceneObject& o) { return {o.slot(), o.generation()}; }

struct PointerPairHash {
  template <class A, class B>
  std::size_t operator()(const std::pair<A*, B*>& p) const {
    const std::size_t a = std::hash<const void*>()(p.first), b = std::hash<const void*>()(p.second);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
  }
};

// ---------------------------------------------------------------------------------------------
// The world's state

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
    Layer layer = Layer::Default;  // its object's layer as of the last sync (ray casts skip some)
    std::uint64_t changedAt = 0;   // the sync that last placed, reshaped or added it
    bool due = false;              // to be synced in the sync under way
    bool member = false;           // taking part in a dynamic body (in dynamicMembers)
    bool riding = false;           // taking part and following a dynamic body (in riders)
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
  std::vector<ActivePair> pairs, touching;     // sorted by key: the last step's and this step's
  std::vector<Entry*> dynamicMembers, riders;  // as of the last sync, in the order of adding
  bool membersStale = false;                   // a collider joined or left one of the two
  std::vector<Entry*> fresh;                   // added since the last sync
  std::vector<ObjectRef> movedObjects;         // marked "moved" since the last sync
  std::vector<Entry*> due;                     // what the sync under way visits
  ParentMemo memo;
  int fixedLeavesAtOptimize = 0;
  // A dynamic body at rest sleeps (Bullet's deactivation, after two seconds below its thresholds)
  // and is woken by whatever may bear on it: a solid collider placed, added or taken out with its box
  // before or after near the body's (wakeBodiesNear), and, waking every body at the next step, pairs
  // ignored or no longer ignored, a body's pose or velocity set from outside, a body made or
  // rebuilt. So a body still falls when what it lies on goes away. A moving kinematic collider that
  // reaches a sleeping body wakes it in Bullet's own way too (its islands).
  bool bodiesWake = false;
  void wakeBodiesNear(const btCollisionObject& o);

  // ---------------------------------------------------------------------------------------------
  // Bookkeeping

  void add(Collider& c);

  void remove(Collider& c);

  void clear();

  // The lists of entries agree: every collider in the world once in the order of adding, and the
  // lists of some of them no longer than that (a removal takes an entry out of every list).
  bool listsAgree() const {
    const std::size_t n = entries.size();
    return inOrder.size() == n && fresh.size() <= n && due.size() <= n && dynamicMembers.size() <= n && riders.size() <= n &&
           candidates.size() == candidateAt.size();
  }

  // An object's transform, collider, body or activation changed: its collider is synced next time.
  void moved(SceneObject& o) { movedObjects.push_back(o.ref()); }

  // Leaving the world drops its broadphase pairs, and with them its candidates.
  void takeOut(Entry& e);

  void forgetPairsOf(const Collider* c);

  void setIgnored(Collider& a, Collider& b, bool on);

  bool isIgnored(const Collider* a, const Collider* b) const { return ignored.count(ordered(a, b)) > 0; }

  // The colliders a Bullet object stands for: one collider, or the solid parts of a body.
  void collidersOf(const btCollisionObject* o, std::vector<const Collider*>& out) const;

  bool ignoredBetween(const btCollisionObject* a, const btCollisionObject* b) const;

  // ---------------------------------------------------------------------------------------------
  // Candidates: the broadphase pairs with a trigger

  void addCandidate(Entry& a, Entry& b);

  void dropCandidate(const Entry& a, const Entry& b);

  void dropCandidatesOf(const Entry& e);

  // ---------------------------------------------------------------------------------------------
  // Syncing the scene into Bullet

  // Brings the part, shape and pose of every collider added or marked "moved" since the last sync
  // up to date with its object; Bullet hears only of what changed, so a collider at rest costs
  // nothing and keeps its box and its place in the broadphase's static tree.
  void syncColliders();

  // The colliders to visit, in the order they were added; many added at once (a level's load) go
  // in a scattered order, as boxes inserted along a row one by one make a deep, slow tree.
  void gatherDue();

  const ParentMemo& parentOf(const SceneObject& o);

  static Inputs inputsOf(const SceneObject& o, const Collider& c, const ParentMemo& m);

  void sync(Entry& e);

  // Places a taking-part collider again if its pose changed since it was last placed.
  void place(Entry& e, const ParentMemo& m);

  // After the step wrote the bodies back: what rides on them moved.
  void placeRiders();

  // One rigid body per dynamic body, rebuilt when its solid colliders change; moves and velocities
  // set from outside since the last step are taken over.
  void syncBodies();

  void rebuild(DynamicBody& b, SceneObject& owner, std::vector<DynamicBody::Part> parts);

  void writeBackBodies();

  // The broadphase's upkeep, run by the simulation step when there is one: resting boxes move to its
  // static tree and pairs whose boxes parted are dropped a few at a time. The static tree is rebuilt
  // balanced whenever it has doubled since the last time, as boxes placed one by one (a level's
  // load) make a deep tree.
  void keepBroadphase(bool simulated);

  // ---------------------------------------------------------------------------------------------
  // Triggers

  struct Touch final : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override {
      if (cp.getDistance() <= 0) touching = true;  // a point farther off is near, not touching
      return 0;
    }
  };

  bool touches(Entry& a, Entry& b);

  static bool boxesOverlap(const Entry& a, const Entry& b);

  // Whether the centre of the other's shape lies inside the box, deeper than the box's rounded
  // edges (Bullet's margin) by a wide slack: the two then overlap by at least that much, and
  // Bullet's contact test would find them touching. Most trigger pairs are a walker well inside a
  // volume; only those near an edge are asked of Bullet, whose test costs a penetration search.
  static constexpr float kClearlyInside = 0.05f;
  static_assert(kClearlyInside > kBoxMargin);
  static bool clearlyInside(const Entry& box, const Entry& other);

  // Whether the pair touches now; tested again only when one of the two moved or changed. Two
  // triggers touch when either one's test finds the other.
  bool touchingNow(Candidate& p);

  void reportTriggers(std::vector<TriggerReport>& out);

  bool takesPart(const Collider* c) const;

  // ---------------------------------------------------------------------------------------------
  // Ray casts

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
      if (c.trigger() && !hitTriggers) return false;
      // A ray from inside a collider does not see it (the view from inside the player's capsule).
      const Pose p = poseOf(c);
      return !containsLocal(e->key, glm::inverse(p.rotation) * (origin - p.position));
    }
    bool hitNow = false;  // the collider under test was hit,
    btScalar hitAt = 2;   // this far along the ray
    void consider(Entry* e, btScalar fraction) {
      if (fraction < bestFraction || (fraction == bestFraction && e->order < best->order)) {
        best = e;
        bestFraction = fraction;
      }
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
      auto* e = static_cast<Entry*>(r.m_collisionObject->getUserPointer());
      consider(e, r.m_hitFraction);
      hitAt = hitNow ? std::min(hitAt, r.m_hitFraction) : r.m_hitFraction;
      hitNow = true;
      // Keep collecting: equal hits are settled by order above, not by Bullet's visiting order.
      return m_closestHitFraction;
    }
  };

  std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers);

  // What btCollisionWorld::rayTest finds, testing the colliders the ray meets nearest first and
  // none that lies wholly beyond the nearest hit.
  struct RayCandidate {
    btCollisionObject* object;
    btScalar enter;  // how far along the ray it enters the collider's box
  };
  std::vector<RayCandidate> rayCandidates;  // kept from one cast to the next
  static constexpr float kRayHitTolerance = 0.02f;
  // What testing one collider found. Bullet's answer for a collider depends only on the ray, its
  // shape and its pose: cast again along the same ray, a collider unchanged since (changedAt) gives
  // the same answer, which is taken without asking Bullet again.
  struct RayTest {
    const Entry* entry;
    std::uint64_t order;  // which collider that was (an address may be reused)
    bool hit;
    btScalar fraction;
  };
  struct EarlierTests {
    const std::vector<RayTest>* tests;  // of the same ray
    std::uint64_t syncedAt;             // the sync they were made after
  };
  void castRay(const btVector3& from, const btVector3& to, RayCallback& cb, EarlierTests earlier, std::vector<RayTest>& tests);

  // The last cast and what it found. Bullet's answer to a cast depends only on the colliders whose
  // boxes the ray crosses (no other one is tested, nor can it be hit), so while no collider has
  // been added, reshaped, taken out or given another layer, and none placed again with its box
  // before or after near the ray's, the same cast finds the same.
  struct LastRay {
    bool valid = false;
    Vec3 origin{0}, direction{0};
    float maxDistance = 0;
    bool hitTriggers = false;
    btVector3 lo, hi;  // the box around the ray, widened by kRayBoxSlack
    std::optional<RayHit> hit;
    std::vector<RayTest> tests;  // the colliders it tested, with what each gave
    std::uint64_t syncedAt = 0;
    bool sameRay(Vec3 o, Vec3 d, float m, bool t) const {
      return t == hitTriggers && sameBits(o, origin) && sameBits(d, direction) && sameBits(m, maxDistance);
    }
    bool asks(Vec3 o, Vec3 d, float m, bool t) const { return valid && sameRay(o, d, m, t); }
    template <class T>
    static bool sameBits(const T& a, const T& b) {
      return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
  };
  // Far more than the narrow phase's tolerance, by which a hit may lie outside a collider's box.
  static constexpr float kRayBoxSlack = 0.1f;
  LastRay lastRay;
  std::vector<RayTest> rayTests;  // the cast under way's
  void raysStale() { lastRay.valid = false; }
  // A collider's broadphase box changed (called with the box before and after).
  void raysStaleIfNear(const btCollisionObject& o) {
    const btBroadphaseProxy* p = o.getBroadphaseHandle();
    if (lastRay.valid && (!p || TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, lastRay.lo, lastRay.hi))) raysStale();
  }

  void solidsNear(Vec3 lo, Vec3 hi, std::vector<Collider*>& out);

  // ---------------------------------------------------------------------------------------------
  // The step

  void step(float dt, std::vector<TriggerReport>& out);
};

}  // namespace mk
