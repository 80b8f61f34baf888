#include "host/playtest/ground.h"

#include "host/frame/world.h"
#include "host/level/scene.h"
#include "host/player/walking.h"
#include "platform/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>

namespace mk {

namespace {

// A grid of more cells than this takes coarser cells: a level a few hundred units across still
// plans in a few milliseconds.
constexpr long kMostCells = 600'000;
// Room around the places of interest and the walls, so that a way may lead round the outside.
constexpr float kMargin = 3;
// How far below the walker's box a floor may lie and still hold it.
constexpr float kFloorBelow = 1.0f;

bool under(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

bool underAny(const SceneObject* o, const std::set<const SceneObject*>& roots) {
  for (; o; o = o->parent())
    if (roots.count(o)) return true;
  return false;
}

bool upright(const GroundSolid& s) { return std::abs(s.axes[1].y) > 0.9999f; }

// The corners of a box's footprint on the ground (x in .x, z in .y), in order round it.
std::array<glm::vec2, 4> footprint(const GroundSolid& s) {
  if (upright(s)) {
    const glm::vec2 c{s.centre.x, s.centre.z};
    const glm::vec2 u = glm::vec2{s.axes[0].x, s.axes[0].z} * s.half.x;
    const glm::vec2 v = glm::vec2{s.axes[2].x, s.axes[2].z} * s.half.z;
    return {c - u - v, c + u - v, c + u + v, c - u + v};
  }
  float rx = 0, rz = 0;
  for (int i = 0; i < 3; ++i) rx += s.half[i] * std::abs(s.axes[i].x), rz += s.half[i] * std::abs(s.axes[i].z);
  const glm::vec2 c{s.centre.x, s.centre.z};
  return {c + glm::vec2{-rx, -rz}, c + glm::vec2{rx, -rz}, c + glm::vec2{rx, rz}, c + glm::vec2{-rx, rz}};
}

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

bool insidePolygon(glm::vec2 p, const std::array<glm::vec2, 4>& q) {
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    const float c = cross2(q[(i + 1) % 4] - q[i], p - q[i]);
    pos |= c > 0, neg |= c < 0;
  }
  return !(pos && neg);
}

float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

float polygonDistance(glm::vec2 p, const std::array<glm::vec2, 4>& q) {
  if (insidePolygon(p, q)) return 0;
  float d = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 4; ++i) d = std::min(d, segmentDistance(p, q[i], q[(i + 1) % 4]));
  return d;
}

float reachAlong(const glm::mat3& axes, Vec3 half, Vec3 axis) {
  float r = 0;
  for (int i = 0; i < 3; ++i) r += half[i] * std::abs(glm::dot(axes[i], axis));
  return r;
}

// Two boxes overlap unless some face or edge axis separates them.
bool boxesOverlap(Vec3 ac, const glm::mat3& aa, Vec3 ah, Vec3 bc, const glm::mat3& ba, Vec3 bh) {
  const Vec3 d = bc - ac;
  auto apart = [&](Vec3 axis) {
    const float len = glm::length(axis);
    if (len < 1e-5f) return false;
    axis /= len;
    return std::abs(glm::dot(d, axis)) >= reachAlong(aa, ah, axis) + reachAlong(ba, bh, axis);
  };
  for (int i = 0; i < 3; ++i)
    if (apart(aa[i]) || apart(ba[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (apart(glm::cross(aa[i], ba[j]))) return false;
  return true;
}

}  // namespace

float GroundSolid::bottom() const { return centre.y - reachAlong(axes, half, Vec3{0, 1, 0}); }
float GroundSolid::top() const { return centre.y + reachAlong(axes, half, Vec3{0, 1, 0}); }

GroundSolid solidOf(const SceneObject& o) {
  const Collider& c = *o.collider();
  if (c.shape() == Shape::Box)
    return {o.position() + o.rotation() * c.center(), glm::mat3_cast(o.rotation()), c.size() * 0.5f, &o};
  const Bounds b = worldBounds(c);
  return {b.center, glm::mat3(1.0f), b.size * 0.5f, &o};
}

Walker walkerOf(const SceneObject& player) {
  Walker w;
  w.centreY = player.position().y;
  w.half = {0.3f, 0.9f, 0.3f};
  if (const Collider* c = player.collider()) {
    const Bounds b = worldBounds(*c);
    w.centreY = b.center.y;
    w.half = b.size * 0.5f;
  }
  w.feet = w.centreY - w.half.y, w.head = w.centreY + w.half.y;
  w.half.y *= 0.9f;  // as walking takes it: the floor it stands on does not hold it
  return w;
}

std::vector<GroundSolid> groundSolids(World& world, const SceneObject* ignore, const std::set<const SceneObject*>& without) {
  std::vector<GroundSolid> out;
  forEachActiveInTrees(world.roots(), [&](SceneObject& o) {
    const Collider* c = o.collider();
    if (!c || !c->enabled() || c->trigger() || under(&o, ignore) || underAny(&o, without)) return;
    const SceneObject* owner = o.bodyOwner();
    if (owner && owner->body() && !owner->body()->kinematic()) return;  // physics pushes it
    out.push_back(solidOf(o));
  });
  return out;
}

float footprintDistance(Vec3 p, const GroundSolid& b) { return polygonDistance({p.x, p.z}, footprint(b)); }

float footprintGap(const GroundSolid& a, const GroundSolid& b) {
  const auto pa = footprint(a), pb = footprint(b);
  for (const glm::vec2 v : pa)
    if (insidePolygon(v, pb)) return 0;
  for (const glm::vec2 v : pb)
    if (insidePolygon(v, pa)) return 0;
  float d = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      d = std::min(d, segmentDistance(pa[i], pb[j], pb[(j + 1) % 4]));
      d = std::min(d, segmentDistance(pb[j], pa[i], pa[(i + 1) % 4]));
    }
  return d;
}

namespace {

// Edges along one axis: every `cell` from `lo` to `hi`, and the extra edges given, closer ones merged.
std::vector<float> edges(float lo, float hi, float cell, std::vector<float> extra) {
  std::vector<float> out;
  for (float x = lo; x < hi + cell * 0.5f; x += cell) out.push_back(x);
  const float end = out.back();
  for (float e : extra)
    if (e > lo && e < end) out.push_back(e);
  std::sort(out.begin(), out.end());
  std::vector<float> merged;
  for (float x : out)
    if (merged.empty() || x - merged.back() > 1e-3f) merged.push_back(x);
  return merged;
}

bool axisAligned(const GroundSolid& s) {
  for (int i = 0; i < 3; ++i) {
    const Vec3 a = glm::abs(s.axes[i]);
    if (std::max({a.x, a.y, a.z}) < 0.9999f) return false;
  }
  return true;
}

}  // namespace

Ground::Ground(World& world, const Walker& walker, const SceneObject* ignore, const std::vector<Vec3>& around,
               const GroundOptions& options)
    : Ground(groundSolids(world, ignore, options.without), walker, around, options) {}

Ground::Ground(std::vector<GroundSolid> all, const Walker& walker, const std::vector<Vec3>& around, const GroundOptions& options)
    : cell_(options.cell), walker_(walker) {
  if (options.halfWidth) walker_.half.x = walker_.half.z = *options.halfWidth;
  // What the walker steps onto is floor; what rises higher at its height, a wall.
  const float low = walker_.feet + kStepHeight, high = walker_.head;
  std::vector<GroundSolid> floors;
  for (GroundSolid& s : all) {
    if (s.top() > low + 1e-4f && s.bottom() < high - 1e-4f) solids_.push_back(s);
    else if (s.top() <= low + 1e-4f && s.top() >= walker_.feet - kFloorBelow) floors.push_back(s);
  }
  // The grid covers the places asked about and every wall, with room around them.
  glm::vec2 lo{std::numeric_limits<float>::infinity()}, hi{-std::numeric_limits<float>::infinity()};
  auto take = [&](glm::vec2 p) { lo = glm::min(lo, p), hi = glm::max(hi, p); };
  for (const Vec3& p : around) take({p.x, p.z});
  for (const GroundSolid& s : solids_)
    for (const glm::vec2 v : footprint(s)) take(v);
  if (around.empty() && solids_.empty()) take({0, 0});
  lo -= glm::vec2(kMargin), hi += glm::vec2(kMargin);
  const glm::vec2 size = hi - lo;
  while (static_cast<double>(size.x / cell_ + 1) * (size.y / cell_ + 1) > kMostCells) cell_ *= 1.25f;
  const Vec3 grown = walker_.half + Vec3{options.clearance, 0, options.clearance};
  // Edges where a box's side (its bounds, when it is turned) stops the walker's centre, and where a
  // floor ends.
  std::vector<float> ex, ez;
  for (const GroundSolid& s : solids_) {
    const float rx = reachAlong(s.axes, s.half, {1, 0, 0}), rz = reachAlong(s.axes, s.half, {0, 0, 1});
    ex.insert(ex.end(), {s.centre.x - rx - grown.x, s.centre.x + rx + grown.x});
    ez.insert(ez.end(), {s.centre.z - rz - grown.z, s.centre.z + rz + grown.z});
  }
  for (const GroundSolid& f : floors)
    if (axisAligned(f)) {
      const float rx = reachAlong(f.axes, f.half, {1, 0, 0}), rz = reachAlong(f.axes, f.half, {0, 0, 1});
      ex.insert(ex.end(), {f.centre.x - rx, f.centre.x + rx});
      ez.insert(ez.end(), {f.centre.z - rz, f.centre.z + rz});
    }
  xs_ = edges(lo.x, hi.x, cell_, ex);
  zs_ = edges(lo.y, hi.y, cell_, ez);
  nx_ = static_cast<int>(xs_.size()) - 1;
  nz_ = static_cast<int>(zs_.size()) - 1;
  blockedBy_.assign(static_cast<std::size_t>(nx_) * nz_, -1);
  // A level with no floor under the walker walks on the plane it stands on, as walking does.
  const Vec3 standing = around.empty() ? Vec3{0} : around.front();
  const bool floored =
      std::any_of(floors.begin(), floors.end(), [&](const GroundSolid& f) { return footprintDistance(standing, f) == 0; });
  floor_.assign(blockedBy_.size(), floored ? 0 : 1);
  auto index = [](const std::vector<float>& v, float x) {
    return static_cast<int>(std::upper_bound(v.begin(), v.end(), x) - v.begin()) - 1;
  };
  auto cellsOf = [&](const GroundSolid& s, float grow, auto&& visit) {
    glm::vec2 a{std::numeric_limits<float>::infinity()}, b{-std::numeric_limits<float>::infinity()};
    for (const glm::vec2 v : footprint(s)) a = glm::min(a, v), b = glm::max(b, v);
    const int x0 = std::max(0, index(xs_, a.x - grow)), x1 = std::min(nx_ - 1, index(xs_, b.x + grow));
    const int z0 = std::max(0, index(zs_, a.y - grow)), z1 = std::min(nz_ - 1, index(zs_, b.y + grow));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) visit(z * nx_ + x, x, z);
  };
  // The centres of the columns and rows, for boxes that stand square to the axes: those hold the
  // cells whose centres lie within their bounds, grown by the walker's half (open at the sides, as a
  // walker touching a side is not held by it), with no test of their own.
  std::vector<float> cx(nx_), cz(nz_);
  for (int x = 0; x < nx_; ++x) cx[x] = (xs_[x] + xs_[x + 1]) * 0.5f;
  for (int z = 0; z < nz_; ++z) cz[z] = (zs_[z] + zs_[z + 1]) * 0.5f;
  if (floored)
    for (const GroundSolid& f : floors) {
      const auto fp = footprint(f);
      const bool square = axisAligned(f);
      const float rx = reachAlong(f.axes, f.half, {1, 0, 0}), rz = reachAlong(f.axes, f.half, {0, 0, 1});
      cellsOf(f, 0, [&](int i, int x, int z) {
        if (square ? std::abs(cx[x] - f.centre.x) <= rx && std::abs(cz[z] - f.centre.z) <= rz : insidePolygon({cx[x], cz[z]}, fp))
          floor_[i] = 1;
      });
    }
  for (std::size_t k = 0; k < solids_.size(); ++k) {
    const GroundSolid& s = solids_[k];
    const bool square = axisAligned(s);
    const float rx = reachAlong(s.axes, s.half, {1, 0, 0}) + grown.x, rz = reachAlong(s.axes, s.half, {0, 0, 1}) + grown.z;
    cellsOf(s, std::max(grown.x, grown.z), [&](int i, int x, int z) {
      if (blockedBy_[i] >= 0) return;
      const bool held = square ? std::abs(cx[x] - s.centre.x) < rx && std::abs(cz[z] - s.centre.z) < rz
                               : boxesOverlap(centreOf(i), glm::mat3(1.0f), grown, s.centre, s.axes, s.half);
      if (held) blockedBy_[i] = static_cast<int>(k);
    });
  }
}

GroundCache::Entry& GroundCache::get(World& world, const Walker& walker, const SceneObject* ignore,
                                     const std::vector<Vec3>& around, const GroundOptions& options) {
  std::vector<GroundSolid> all = groundSolids(world, ignore, options.without);
  // The key: every number the ground is made of, as its bytes.
  std::string key;
  auto put = [&](const void* p, std::size_t n) { key.append(static_cast<const char*>(p), n); };
  for (const GroundSolid& s : all) {
    put(&s.centre, sizeof s.centre), put(&s.axes, sizeof s.axes), put(&s.half, sizeof s.half);
    key += s.object->id(), key += '\0';
  }
  put(&walker.half, sizeof walker.half), put(&walker.centreY, sizeof walker.centreY);
  for (const Vec3& p : around) put(&p, sizeof p);
  put(&options.cell, sizeof options.cell), put(&options.clearance, sizeof options.clearance);
  const float width = options.halfWidth.value_or(-1);
  put(&width, sizeof width);
  for (const SceneObject* o : options.without) key += o->id(), key += '\0';
  if (auto it = entries_.find(key); it != entries_.end()) return it->second;
  if (entries_.size() >= kMostKept) entries_.clear();
  Entry& e = entries_[key];
  auto g = std::make_shared<Ground>(std::move(all), walker, around, options);
  g->forgetObjects();
  e.ground = std::move(g);
  return e;
}

int Ground::cellAt(Vec3 p) const {
  const int x = static_cast<int>(std::upper_bound(xs_.begin(), xs_.end(), p.x) - xs_.begin()) - 1;
  const int z = static_cast<int>(std::upper_bound(zs_.begin(), zs_.end(), p.z) - zs_.begin()) - 1;
  if (x < 0 || z < 0 || x >= nx_ || z >= nz_) return -1;
  return z * nx_ + x;
}

Vec3 Ground::centreOf(int cell) const {
  const int x = cell % nx_, z = cell / nx_;
  return {(xs_[x] + xs_[x + 1]) * 0.5f, walker_.centreY, (zs_[z] + zs_[z + 1]) * 0.5f};
}

std::pair<glm::vec2, glm::vec2> Ground::bounds(int cell) const {
  const int x = cell % nx_, z = cell / nx_;
  return {{xs_[x], zs_[z]}, {xs_[x + 1], zs_[z + 1]}};
}

bool Ground::touches(Vec3 p, const GroundSolid& box) const {
  return boxesOverlap({p.x, walker_.centreY, p.z}, glm::mat3(1.0f), walker_.half, box.centre, box.axes, box.half);
}

int Ground::nearestFree(Vec3 p, int radius) const {
  const int at = cellAt(p);
  if (at < 0) return -1;
  const int x0 = at % nx_, z0 = at / nx_;
  int best = -1;
  float bestD = std::numeric_limits<float>::infinity();
  for (int dz = -radius; dz <= radius; ++dz)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int x = x0 + dx, z = z0 + dz;
      if (x < 0 || z < 0 || x >= nx_ || z >= nz_) continue;
      const int i = z * nx_ + x;
      if (!free(i)) continue;
      const Vec3 c = centreOf(i);
      const float d = glm::length(glm::vec2{c.x - p.x, c.z - p.z});
      if (d < bestD) bestD = d, best = i;
    }
  return best;
}

bool Ground::straight(int a, int b) const {
  // Every cell the segment between the two centres passes through is free: looked at in steps
  // shorter than the narrowest cell, and at the corners it passes close by.
  const Vec3 pa = centreOf(a), pb = centreOf(b);
  const float len = glm::length(glm::vec2{pb.x - pa.x, pb.z - pa.z});
  const int n = std::max(1, static_cast<int>(std::ceil(len / 0.02f)));
  int last = a;
  for (int i = 1; i <= n; ++i) {
    const Vec3 p = pa + (pb - pa) * (static_cast<float>(i) / static_cast<float>(n));
    const int c = cellAt(p);
    if (c == last) continue;
    if (!free(c)) return false;
    // Into a diagonal neighbour: both cells beside the corner must be free too.
    const int lx = last % nx_, lz = last / nx_, cx = c % nx_, cz = c / nx_;
    if (lx != cx && lz != cz && (!freeAt(cx, lz) || !freeAt(lx, cz))) return false;
    last = c;
  }
  return true;
}

std::optional<Route> Ground::route(Vec3 from, const std::function<bool(int)>& goal, const std::function<float(Vec3)>& guess) const {
  int start = cellAt(from);
  if (!free(start)) start = nearestFree(from, 3);
  if (start < 0) return std::nullopt;
  if (goal(start)) return Route{};  // there already
  const std::size_t n = blockedBy_.size();
  std::vector<float> cost(n, std::numeric_limits<float>::infinity());
  std::vector<int> cameFrom(n, -1);
  using Entry = std::pair<float, int>;  // estimate, cell: ties go to the lower cell, so the way is always the same
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  cost[start] = 0;
  open.push({guess(centreOf(start)), start});
  int reached = -1;
  while (!open.empty()) {
    const auto [estimate, c] = open.top();
    open.pop();
    if (estimate > cost[c] + guess(centreOf(c)) + 1e-4f) continue;  // a stale entry
    if (goal(c)) {
      reached = c;
      break;
    }
    const int x = c % nx_, z = c / nx_;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (!dx && !dz) continue;
        const int X = x + dx, Z = z + dz;
        if (X < 0 || Z < 0 || X >= nx_ || Z >= nz_) continue;
        const int next = Z * nx_ + X;
        if (!free(next)) continue;
        if (dx && dz && (!free(z * nx_ + X) || !free(Z * nx_ + x))) continue;  // no cutting a corner
        const Vec3 a = centreOf(c), b = centreOf(next);
        const float g = cost[c] + glm::length(glm::vec2{b.x - a.x, b.z - a.z});
        if (g + 1e-6f >= cost[next]) continue;
        cost[next] = g;
        cameFrom[next] = c;
        open.push({g + guess(centreOf(next)), next});
      }
  }
  if (reached < 0) return std::nullopt;
  std::vector<int> path;
  for (int c = reached; c >= 0; c = cameFrom[c]) path.push_back(c);
  std::reverse(path.begin(), path.end());
  // The corners: from each, the farthest cell of the path it sees in a straight walk.
  Route r;
  std::size_t at = 0;
  Vec3 last{from.x, from.y, from.z};
  while (at + 1 < path.size()) {
    std::size_t far = at + 1;
    for (std::size_t k = path.size() - 1; k > at + 1; --k)
      if (straight(path[at], path[k])) {
        far = k;
        break;
      }
    const Vec3 c = centreOf(path[far]);
    const Vec3 corner{c.x, from.y, c.z};
    r.length += glm::length(corner - last);
    r.corners.push_back(corner);
    last = corner;
    at = far;
  }
  if (r.corners.empty()) {
    const Vec3 c = centreOf(path.back());
    r.corners.push_back({c.x, from.y, c.z});
    r.length = glm::length(r.corners.back() - from);
  }
  return r;
}

std::vector<bool> Ground::reachable(Vec3 from) const {
  std::vector<bool> seen(blockedBy_.size(), false);
  int start = cellAt(from);
  if (!free(start)) start = nearestFree(from, 3);
  if (start < 0) return seen;
  std::vector<int> todo{start};
  seen[start] = true;
  while (!todo.empty()) {
    const int c = todo.back();
    todo.pop_back();
    const int x = c % nx_, z = c / nx_;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        const int X = x + dx, Z = z + dz;
        if ((!dx && !dz) || X < 0 || Z < 0 || X >= nx_ || Z >= nz_) continue;
        const int next = Z * nx_ + X;
        if (seen[next] || !free(next)) continue;
        if (dx && dz && (!free(z * nx_ + X) || !free(Z * nx_ + x))) continue;
        seen[next] = true;
        todo.push_back(next);
      }
  }
  return seen;
}

}  // namespace mk
