#include "host/player/walking.h"

#include "host/frame/world.h"
#include "platform/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace mk {

namespace {

// A box in the world: centre, its three axes and its half sizes along them.
struct Solid {
  Vec3 centre;
  glm::mat3 axes;
  Vec3 half;
  const SceneObject* object;
};

// A walker stopped at a face may stand a rounding's width into it: that is touching, not inside.
constexpr float kTouch = 1e-4f;
// How far past the walker's way an obstacle is still looked for, for rounding.
constexpr float kSlack = 0.05f;

bool within(const SceneObject* o, const SceneObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

// The walker's own box, upright: its collider's bounds, or a standing player's size without one.
// A little short at the feet, so that the floor it stands on does not hold it.
Solid ownBox(const SceneObject& walker) {
  Vec3 centre = walker.position(), half{0.3f, 0.9f, 0.3f};
  if (const Collider* c = walker.collider()) {
    const Bounds b = worldBounds(*c);
    centre = b.center;
    half = b.size * 0.5f;
  }
  half.y *= 0.9f;
  return {centre, glm::mat3(1.0f), half, &walker};
}

// A walk step's obstacle, judged from its object as it stands now; false for what never holds the
// walker (inactive, disabled, a trigger, its own, a dynamic body's).
bool solidOf(const Collider& c, const SceneObject& walker, Solid& out) {
  SceneObject* o = &c.object();
  if (!o->active() || !c.enabled() || c.trigger() || within(o, walker)) return false;
  const SceneObject* owner = o->bodyOwner();
  if (owner == &walker || (owner && owner->body() && !owner->body()->kinematic())) return false;
  if (c.shape() == Shape::Box) {
    out = {o->position() + o->rotation() * c.center(), glm::mat3_cast(o->rotation()), c.size() * 0.5f, o};
  } else {
    const Bounds b = worldBounds(c);
    out = {b.center, glm::mat3(1.0f), b.size * 0.5f, o};
  }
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

// Every solid collider near the walker's way but the walker's own: a box as it is turned, a sphere or
// a capsule as the upright box around it, in the scene's walk order.
const std::vector<Solid>& solids(World& w, SceneObject& walker, const Solid& me, Vec3 step, WalkScratch& k) {
  const Vec3 reach = me.half + glm::abs(Vec3{step.x, 0, step.z}) + Vec3(kSlack);
  k.near.clear();
  w.physics().solidsNear(me.centre - reach, me.centre + reach, k.near);
  std::sort(k.near.begin(), k.near.end());
  k.near.erase(std::unique(k.near.begin(), k.near.end()), k.near.end());
  k.solids.clear();
  Solid s;
  for (const Collider* c : k.near)
    if (solidOf(*c, walker, s)) k.solids.push_back(s);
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

float reach(const Solid& s, Vec3 axis) {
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
  void add(const Solid& a, const Solid& b, Vec3 x) {
    for (std::size_t k = 0; k < count; ++k)
      if (axis[k] == x || axis[k] == -x) return;
    axis[count] = x;
    reach[count] = mk::reach(a, x) + mk::reach(b, x);
    ++count;
  }
};

Separation separation(const Solid& a, const Solid& b) {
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
float firstContact(const Solid& me, const Solid& other, const Separation& axes, Vec3 move) {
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

}  // namespace

WalkStep walkStep(World& world, SceneObject& walker, Vec3 step) {
  // One per thread: walk steps of different worlds on one thread never overlap.
  thread_local WalkScratch scratch;
  thread_local std::vector<Separation> axes;
  Solid me = ownBox(walker);
  const std::vector<Solid>& solid = solids(world, walker, me, step, scratch);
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
  out.to.y += step.y;
  return out;
}

}  // namespace mk
