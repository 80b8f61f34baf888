#include "host/player/walking.h"

#include "host/frame/world.h"
#include "platform/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace mk {

namespace {

// A box in the world (centre, axes, half sizes) and the object whose collider it is.
struct Solid : SolidBox {
  const SceneObject* object = nullptr;
  const Collider* collider = nullptr;
};

// A walker stopped at a face may stand a rounding's width into it: that is touching, not inside.
constexpr float kTouch = 1e-4f;
// How far past the walker's way an obstacle is still looked for, for rounding.
constexpr float kSlack = 0.05f;
// The fastest fall, so that a long drop lands within a few steps of the ground.
constexpr float kMostFallSpeed = 50;
// How far below its feet the ground of a walker is looked for.
constexpr float kDeepest = 1e4f;

bool within(const SceneObject* o, const SceneObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

// The walker's whole upright box: a capsule's or a sphere's as wide as it is whichever way it faces
// (a walker that turns does not grow), a box collider's bounds, or a standing player's size without one.
Solid wholeBox(const SceneObject& walker) {
  Solid s;
  s.centre = walker.position();
  s.half = {0.3f, 0.9f, 0.3f};
  if (const Collider* c = walker.collider()) {
    if (c->shape() == Shape::Box) {
      const Bounds b = worldBounds(*c);
      s.centre = b.center;
      s.half = b.size * 0.5f;
    } else {
      const float r = c->radius(), up = c->shape() == Shape::Capsule ? std::max(c->height() / 2, r) : r;
      s.centre = walker.position() + walker.rotation() * c->center();
      s.half = {r, up, r};
    }
  }
  s.object = &walker;
  return s;
}

// The part of it that walls hold: above a step from its feet (what is lower it steps onto), and a
// little short at the head, so that a ceiling it touches does not hold it.
Solid walkingBox(const SceneObject& walker) {
  Solid s = wholeBox(walker);
  const float height = 2 * s.half.y, feet = s.centre.y - s.half.y;
  const float bottom = feet + std::min(kStepHeight, height * 0.45f), top = feet + height * 0.95f;
  s.centre.y = (bottom + top) / 2;
  s.half.y = (top - bottom) / 2;
  return s;
}

float topOf(const SolidBox& s) {
  float up = 0;
  for (int i = 0; i < 3; ++i) up += s.half[i] * std::abs(s.axes[i].y);
  return s.centre.y + up;
}

// Whether a solid's upright bounds meet the box from `lo` to `hi`.
bool meets(const SolidBox& s, Vec3 lo, Vec3 hi) {
  const Vec3 r = glm::abs(s.axes[0] * s.half.x) + glm::abs(s.axes[1] * s.half.y) + glm::abs(s.axes[2] * s.half.z);
  return glm::all(glm::lessThanEqual(s.centre - r, hi)) && glm::all(glm::greaterThanEqual(s.centre + r, lo));
}

// An obstacle of the walker within the box from `lo` to `hi`, judged from its object as it stands
// now; false for what never holds the walker (inactive, disabled, a trigger, its own, a dynamic
// body's, one set to ignore the walker's).
bool solidOf(const World& w, const Collider& c, const SceneObject& walker, Vec3 lo, Vec3 hi, Solid& out) {
  SceneObject* o = &c.object();
  if (!o->active() || !c.enabled() || c.trigger()) return false;
  if (c.shape() == Shape::Box) {
    static_cast<SolidBox&>(out) = solidBox(c);
  } else {
    // A capsule or a sphere as walkers are: upright, as wide as it is whichever way it faces.
    const float r = c.radius(), up = c.shape() == Shape::Capsule ? std::max(c.height() / 2, r) : r;
    out.centre = c.center() == Vec3(0) ? o->position() : o->position() + o->rotation() * c.center();
    out.axes = glm::mat3(1.0f);
    out.half = {r, up, r};
  }
  if (!meets(out, lo, hi) || within(o, walker)) return false;
  const SceneObject* owner = o->bodyOwner();
  if (owner == &walker || (owner && owner->body() && !owner->body()->kinematic())) return false;
  if (const Collider* mine = walker.collider(); mine && const_cast<World&>(w).physics().ignored(*mine, c)) return false;
  out.object = o;
  out.collider = &c;
  return true;
}

// The place of an object in the order the obstacles are weighed in (the first of two met at the same
// point holds the walker): the scene tree walked depth first, the last root and the last child first.
// An object's path is its index among its siblings at each level, from its root down.
using WalkPath = std::vector<std::uint32_t>;

void walkPath(const World& w, const SceneObject* o, WalkPath& out) {
  out.clear();
  for (; o; o = o->parent()) {
    const auto& siblings = o->parent() ? o->parent()->children() : w.roots();
    out.push_back(static_cast<std::uint32_t>(std::find(siblings.begin(), siblings.end(), o) - siblings.begin()));
  }
  std::reverse(out.begin(), out.end());
}

bool walkedBefore(const WalkPath& p, const WalkPath& q) {
  for (std::size_t i = 0; i < p.size() && i < q.size(); ++i)
    if (p[i] != q[i]) return p[i] > q[i];
  return p.size() < q.size();  // an object comes before what is under it
}

// What a walk step works in, kept from one step to the next so that a step allocates nothing.
struct WalkScratch {
  std::vector<Collider*> near;
  std::vector<Solid> solids, sorted;
  std::vector<WalkPath> paths;
  std::vector<std::uint32_t> byOrder;
};

// Every solid collider of the walker within the box from `lo` to `hi`, in the scene's walk order.
const std::vector<Solid>& solids(World& w, const SceneObject& walker, Vec3 lo, Vec3 hi, WalkScratch& k) {
  k.near.clear();
  w.physics().solidsNear(lo, hi, k.near);
  k.solids.clear();
  Solid s;
  // What moved since the last physics step comes whether near or not: only what meets the box
  // counts, each once.
  for (const Collider* c : k.near)
    if (solidOf(w, *c, walker, lo, hi, s)) k.solids.push_back(s);
  const auto byCollider = [](const Solid& a, const Solid& b) { return a.collider < b.collider; };
  std::sort(k.solids.begin(), k.solids.end(), byCollider);
  k.solids.erase(
      std::unique(k.solids.begin(), k.solids.end(), [](const Solid& a, const Solid& b) { return a.collider == b.collider; }),
      k.solids.end());
  const std::size_t n = k.solids.size();
  if (n < 2) return k.solids;
  if (k.paths.size() < n) k.paths.resize(n);
  k.byOrder.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    walkPath(w, k.solids[i].object, k.paths[i]);
    k.byOrder.push_back(i);
  }
  std::sort(k.byOrder.begin(), k.byOrder.end(),
            [&](std::uint32_t a, std::uint32_t b) { return walkedBefore(k.paths[a], k.paths[b]); });
  k.sorted.clear();
  for (const std::uint32_t i : k.byOrder) k.sorted.push_back(k.solids[i]);
  return k.sorted;
}

float reach(const SolidBox& s, Vec3 axis) {
  float r = 0;
  for (int i = 0; i < 3; ++i) r += s.half[i] * std::abs(glm::dot(s.axes[i], axis));
  return r;
}

// The axes that separate the walker's box from an obstacle's if anything does (the faces of each,
// and their edges crossed), each with the two boxes' reaches along it. Worked out once per step:
// neither box turns, nor changes size, as the walker moves. An axis met again, the same or turned
// about, is kept once: it gives the same bounds, so a box upright like the walker's is weighed on
// three axes, not fifteen.
struct Separation {
  std::array<Vec3, 15> axis;
  std::array<float, 15> reach;
  std::size_t count = 0;
  void add(const SolidBox& a, const SolidBox& b, Vec3 x) {
    for (std::size_t k = 0; k < count; ++k)
      if (axis[k] == x || axis[k] == -x) return;
    axis[count] = x;
    reach[count] = mk::reach(a, x) + mk::reach(b, x);
    ++count;
  }
};

Separation separation(const SolidBox& a, const SolidBox& b) {
  Separation out;
  for (int i = 0; i < 3; ++i) out.add(a, b, a.axes[i]), out.add(a, b, b.axes[i]);
  // Two upright boxes: every edge crossed is a face axis again, or nothing.
  if (a.axes == glm::mat3(1.0f) && b.axes == glm::mat3(1.0f)) return out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (const Vec3 x = glm::cross(a.axes[i], b.axes[j]); glm::length(x) > 1e-4f) out.add(a, b, glm::normalize(x));
  return out;
}

// Moving `me` by `move`, the fraction of it covered before it meets `other` (1: never meets it).
// A box it stands deep in already never holds it, so that it can walk out.
float firstContact(const SolidBox& me, const SolidBox& other, const Separation& axes, Vec3 move) {
  float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
  bool deepInside = true;
  const float length = glm::length(move);
  for (std::size_t k = 0; k < axes.count; ++k) {
    const Vec3 axis = axes.axis[k];
    const float r = axes.reach[k];
    const float gap = glm::dot(other.centre - me.centre, axis);  // from me to it, along the axis
    if (std::abs(gap) >= r - kTouch) deepInside = false;
    const float v = glm::dot(move, axis);
    if (std::abs(v) < 1e-9f) {
      if (std::abs(gap) >= r) return 1;  // apart along this axis for the whole move
      continue;
    }
    const float t1 = (gap - r) / v, t2 = (gap + r) / v;
    enter = std::max(enter, std::min(t1, t2));
    leave = std::min(leave, std::max(t1, t2));
  }
  if (deepInside) return 1;
  // Touching a face and moving away from it (or along it) is no contact.
  const float tiny = 1e-5f / std::max(length, 1e-9f);
  if (leave <= tiny || enter >= 1 || leave - enter <= tiny) return 1;
  return std::max(enter, 0.0f);
}

// How deep `me` stands in `other` along the way out that is shortest across the ground, and that
// way (from the other's centre outward); nothing when they do not overlap.
struct Overlap {
  float depth;
  Vec3 out;
};
std::optional<Overlap> overlap(const SolidBox& me, const SolidBox& other) {
  const Separation axes = separation(me, other);
  std::optional<Overlap> best;
  for (std::size_t k = 0; k < axes.count; ++k) {
    const Vec3 axis = axes.axis[k];
    const float gap = glm::dot(other.centre - me.centre, axis);
    const float depth = axes.reach[k] - std::abs(gap);
    if (depth <= kTouch) return std::nullopt;
    Vec3 across{axis.x, 0, axis.z};
    if (glm::length(across) < 0.7f) continue;  // up or down: the ground's business
    across = glm::normalize(across);
    const float deep = depth / glm::length(Vec3{axis.x, 0, axis.z});
    if (!best || deep < best->depth) best = Overlap{deep, gap > 0 ? -across : across};
  }
  return best;
}

// Whether the box `s` lies under (or around) the column above the footprint of `me`.
bool underFootprint(const Solid& me, const SolidBox& s) {
  SolidBox column = me;
  column.half.x = std::max(me.half.x - 0.01f, 0.0f);
  column.half.z = std::max(me.half.z - 0.01f, 0.0f);
  // Tall enough to meet anything below or around the feet; only its footprint matters.
  column.half.y = 5e5f;
  const Separation axes = separation(column, s);
  for (std::size_t k = 0; k < axes.count; ++k)
    if (std::abs(glm::dot(s.centre - column.centre, axes.axis[k])) >= axes.reach[k]) return false;
  return true;
}

// The highest top of a solid under the walker's footprint no higher than `most`, if any.
std::optional<float> groundUnder(const Solid& me, const std::vector<Solid>& solid, float most) {
  std::optional<float> ground;
  for (const Solid& s : solid) {
    const float top = topOf(s);
    if (top > most || !underFootprint(me, s)) continue;
    if (!ground || top > *ground) ground = top;
  }
  return ground;
}

WalkScratch& scratch() {
  // One per thread: walk steps of different worlds on one thread never overlap.
  thread_local WalkScratch k;
  return k;
}

}  // namespace

Vec3 feetOf(const SceneObject& walker) {
  const Solid s = wholeBox(walker);
  return {s.centre.x, s.centre.y - s.half.y, s.centre.z};
}

WalkStep walkStep(World& world, SceneObject& walker, Vec3 step) {
  thread_local std::vector<Separation> axes;
  step.y = 0;
  const Solid whole = wholeBox(walker);
  const float feet = whole.centre.y - whole.half.y;
  Solid me = walkingBox(walker);
  const Vec3 reach = whole.half + glm::abs(step) + Vec3(kSlack);
  const Vec3 lo{whole.centre.x - reach.x, feet - kStepHeight - kSlack, whole.centre.z - reach.z};
  const Vec3 hi = whole.centre + reach;
  const std::vector<Solid>& solid = solids(world, walker, lo, hi, scratch());
  axes.clear();
  for (const Solid& s : solid) axes.push_back(separation(me, s));
  WalkStep out{walker.position(), nullptr};
  float nearestCut = 0;
  for (const int axis : {0, 2}) {
    Vec3 move{0};
    move[axis] = step[axis];
    if (move[axis] == 0) continue;
    float go = 1;
    const SceneObject* by = nullptr;
    for (std::size_t i = 0; i < solid.size(); ++i)
      if (const float t = firstContact(me, solid[i], axes[i], move); t < go) go = t, by = solid[i].object;
    out.to += move * go;
    me.centre += move * go;
    if (by && std::abs(move[axis]) * (1 - go) > nearestCut) nearestCut = std::abs(move[axis]) * (1 - go), out.stoppedBy = by;
  }
  // Up onto a ledge no higher than a step; down is gravity's.
  Solid there = whole;
  there.centre += out.to - walker.position();
  const std::optional<float> ground = groundUnder(there, solid, feet + kStepHeight);
  if (ground && *ground > feet) out.to.y += *ground - feet;
  out.standing = ground && *ground >= feet - kStandingGap;
  return out;
}

void settle(World& world, SceneObject& walker, float& fallSpeed, float dt) {
  if (const SceneObject* owner = walker.bodyOwner(); owner && owner->body() && !owner->body()->kinematic()) return;
  const Solid whole = wholeBox(walker);
  const float feet = whole.centre.y - whole.half.y;
  const Vec3 lo{whole.centre.x - whole.half.x, feet - kDeepest, whole.centre.z - whole.half.z};
  const Vec3 hi{whole.centre.x + whole.half.x, feet + kStepHeight, whole.centre.z + whole.half.z};
  const std::optional<float> ground = groundUnder(whole, solids(world, walker, lo, hi, scratch()), feet + kStepHeight);
  if (!ground) {
    fallSpeed = 0;  // nothing below at all: it walks on the plane it stands on
    return;
  }
  // Sunk into it (placed there, or what it stands on came up): it stands as it is, and walks up out.
  const float gap = feet - *ground;
  float drop = 0;
  if (gap <= 0) {
    fallSpeed = 0;
  } else if (gap > kStandingGap || fallSpeed > 0) {
    fallSpeed = std::min(fallSpeed + kGravity * dt, kMostFallSpeed);
    drop = std::min(fallSpeed * dt, gap);
    if (drop >= gap) fallSpeed = 0;  // landed
  }
  if (drop != 0) walker.setPosition(walker.position() - Vec3{0, drop, 0});
}

void keepOut(World& world, SceneObject& walker, std::vector<ClearSolid>& clear) {
  thread_local std::vector<ClearSolid> nowClear;
  nowClear.clear();
  Solid me = walkingBox(walker);
  const Vec3 reach = wholeBox(walker).half + Vec3(kSlack);
  WalkScratch& k = scratch();
  // A copy: setting a mover back or the walker out asks for no further solids.
  const std::vector<Solid> near = solids(world, walker, me.centre - reach, me.centre + reach, k);
  auto record = [](const SceneObject& o) {
    ClearSolid c{ObjectRef(&o), {}};
    for (const SceneObject* p = &o; p; p = p->parent()) c.chain.push_back({ObjectRef(p), p->localPosition(), p->localRotation()});
    return c;
  };
  for (const Solid& s : near) {
    std::optional<Overlap> in = overlap(me, s);
    if (!in) {
      nowClear.push_back(record(*s.object));
      continue;
    }
    const ObjectRef ref(s.object);
    const auto was = std::find_if(clear.begin(), clear.end(), [&](const ClearSolid& c) { return c.object == ref; });
    // One it stood in already, or was put in, it walks out of, as walking lets it.
    if (was == clear.end()) continue;
    {
      // It moved into the walker: held where it was clear of it.
      for (const ClearSolid::Pose& p : was->chain)
        if (SceneObject* o = p.object.get(); o && (o->localPosition() != p.position || o->localRotation() != p.rotation)) {
          o->setLocalPosition(p.position);
          o->setLocalRotation(p.rotation);
        }
      if (const Collider* c = s.object->collider()) {
        Solid back;
        static_cast<SolidBox&>(back) = solidBox(*c);
        in = overlap(me, back);
      }
      if (!in) {
        nowClear.push_back(*was);
        continue;
      }
    }
    // Set back, it still stands in the walker (it moved with what the walker stands on, or the walker
    // was put against it): out the shortest way across the ground.
    const Vec3 out = in->out * (in->depth + kTouch);
    walker.setPosition(walker.position() + out);
    me.centre += out;
  }
  clear.swap(nowClear);
}

}  // namespace mk
