#include "host/physics/navigation.h"

#include "host/level/scene.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace mk {

namespace {

// Polygon flags and areas: every polygon can be walked; a door's also carries "closed" while the
// door is shut, and the query leaves those out.
constexpr unsigned short kWalkFlag = 1, kClosedFlag = 2;
constexpr unsigned char kDoorArea = 1;
// Regions by monotone partitioning: a third faster than the watershed's, with longer polygons,
// which only the corners of a way see.
// Cells: fine enough that a one-unit doorway keeps a way through it once the walls are widened by
// the agent's radius; coarser for a large level, so that the grid stays within bounds.
constexpr float kCell = 0.15f, kCellHeight = 0.05f;
constexpr int kMaxCellsAcross = 2000;
constexpr int kMaxVertsPerPoly = 6;
constexpr int kMaxPathPolys = 512, kMaxCorners = 64;

template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* q) : p(q) {}
  ~Owned() { Free(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

std::array<Vec3, 8> corners(const SolidBox& b) {
  std::array<Vec3, 8> c;
  for (int i = 0; i < 8; ++i)
    c[static_cast<std::size_t>(i)] = b.centre + b.axes[0] * (i & 1 ? b.half.x : -b.half.x) +
                                     b.axes[1] * (i & 2 ? b.half.y : -b.half.y) + b.axes[2] * (i & 4 ? b.half.z : -b.half.z);
  return c;
}

// A box's twelve triangles, each wound outward (Recast takes (v1 - v0) x (v2 - v0) as its normal).
void addBox(const SolidBox& b, std::vector<float>& verts, std::vector<int>& tris) {
  const int base = static_cast<int>(verts.size() / 3);
  for (const Vec3& p : corners(b)) verts.insert(verts.end(), {p.x, p.y, p.z});
  // Faces as corner indices (bit 0: +x, bit 1: +y, bit 2: +z), each outward by the right-hand rule.
  static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : kFaces) {
    tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
  }
}

// The Detour data of the meshes built so far, by the bytes of what each was built from: a level
// loaded again (a restart, a replay, the machine player's many plays from a level's start) takes a
// copy of its mesh instead of building it anew. The same boxes give the same mesh either way.
struct KeptMesh {
  std::vector<unsigned char> data;
  float cs = 0;
};
constexpr std::size_t kMostMeshesKept = 32;
std::mutex keptMutex;
std::map<std::string, KeptMesh>& keptMeshes() {
  static std::map<std::string, KeptMesh> kept;
  return kept;
}

std::string meshKey(std::span<const SolidBox> solids, std::span<const SolidBox> doors, const NavAgent& agent) {
  std::string key;
  auto put = [&](const void* p, std::size_t n) { key.append(static_cast<const char*>(p), n); };
  for (const auto list : {solids, doors}) {
    const std::size_t n = list.size();
    put(&n, sizeof n);
    for (const SolidBox& b : list) put(&b.centre, sizeof b.centre), put(&b.axes, sizeof b.axes), put(&b.half, sizeof b.half);
  }
  put(&agent.radius, sizeof agent.radius), put(&agent.height, sizeof agent.height), put(&agent.climb, sizeof agent.climb);
  return key;
}

}  // namespace

struct Navigation::Impl {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  std::vector<std::vector<dtPolyRef>> doorPolys;
  std::vector<int> closedOver;  // per polygon of the one tile: how many closed doors hold it
  std::vector<bool> closed;
  ~Impl() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
  void build(std::span<const SolidBox> solids, std::span<const SolidBox> doors, const NavAgent& agent);
  // Recast's part: the Detour data of the mesh, and its cell size; false when there is no mesh.
  static bool makeData(std::span<const SolidBox> solids, std::span<const SolidBox> doors, const NavAgent& agent,
                       std::vector<unsigned char>& out, float& cs);
};

void Navigation::Impl::build(std::span<const SolidBox> solids, std::span<const SolidBox> doors, const NavAgent& agent) {
  const std::string key = meshKey(solids, doors, agent);
  KeptMesh made;
  bool found = false;
  {
    const std::lock_guard<std::mutex> lock(keptMutex);
    if (auto it = keptMeshes().find(key); it != keptMeshes().end()) made = it->second, found = true;
  }
  if (!found) {
    if (!makeData(solids, doors, agent, made.data, made.cs)) return;
    const std::lock_guard<std::mutex> lock(keptMutex);
    if (keptMeshes().size() >= kMostMeshesKept) keptMeshes().clear();
    keptMeshes()[key] = made;
  }
  const int size = static_cast<int>(made.data.size());
  auto* data = static_cast<unsigned char*>(dtAlloc(made.data.size(), DT_ALLOC_PERM));
  if (!data) return;
  std::memcpy(data, made.data.data(), made.data.size());
  const float cs = made.cs;
  mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(mesh);
    mesh = nullptr;
    return;
  }
  query = dtAllocNavMeshQuery();
  if (!query || dtStatusFailed(query->init(mesh, 4096))) {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr, mesh = nullptr;
    return;
  }
  filter.setIncludeFlags(kWalkFlag);
  filter.setExcludeFlags(kClosedFlag);
  const float grow = agent.radius + cs;
  // Each door polygon belongs to the doors whose widened place holds its centre.
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(0);
  const dtPolyRef base = mesh->getPolyRefBase(tile);
  closedOver.assign(static_cast<std::size_t>(tile->header->polyCount), 0);
  doorPolys.assign(doors.size(), {});
  closed.assign(doors.size(), false);
  for (int i = 0; i < tile->header->polyCount; ++i) {
    const dtPoly& p = tile->polys[i];
    if (p.getArea() != kDoorArea) continue;
    Vec3 c{0};
    for (int k = 0; k < p.vertCount; ++k)
      c += Vec3{tile->verts[3 * p.verts[k]], tile->verts[3 * p.verts[k] + 1], tile->verts[3 * p.verts[k] + 2]};
    c /= static_cast<float>(p.vertCount);
    for (std::size_t d = 0; d < doors.size(); ++d) {
      const SolidBox& b = doors[d];
      const Vec3 r = c - b.centre;
      bool in = true;
      for (int a : {0, 2}) {
        Vec3 ax = b.axes[a];
        ax.y = 0;
        if (glm::length(ax) < 1e-6f) continue;
        const float reach = glm::length(Vec3{b.axes[a].x, 0, b.axes[a].z}) * b.half[a] + grow + cs;
        if (std::abs(glm::dot(r, glm::normalize(ax))) > reach) in = false;
      }
      if (in) doorPolys[d].push_back(base | static_cast<dtPolyRef>(i));
    }
  }
}

bool Navigation::Impl::makeData(std::span<const SolidBox> solids, std::span<const SolidBox> doors, const NavAgent& agent,
                                std::vector<unsigned char>& out, float& cs) {
  std::vector<float> verts;
  std::vector<int> tris;
  for (const SolidBox& b : solids) addBox(b, verts, tris);
  if (tris.empty()) return false;
  const int nv = static_cast<int>(verts.size() / 3), nt = static_cast<int>(tris.size() / 3);

  rcConfig cfg{};
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  const float across = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
  cfg.cs = std::max(kCell, across / kMaxCellsAcross);
  cfg.ch = kCellHeight;
  cfg.bmax[1] += agent.height;  // room to stand on the highest top
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  cfg.walkableSlopeAngle = 45;
  cfg.walkableHeight = static_cast<int>(std::ceil(agent.height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(agent.climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(agent.radius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  cfg.detailSampleDist = 6 * cfg.cs;
  cfg.detailSampleMaxError = cfg.ch;

  rcContext ctx(false);
  Owned<rcHeightfield, rcFreeHeightField> hf(rcAllocHeightfield());
  if (!hf.p || !rcCreateHeightfield(&ctx, *hf.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
  std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf.p, cfg.walkableClimb)) return false;
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf.p);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf.p);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p, *chf.p)) return false;
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p)) return false;
  // A door's place, widened by the agent so that the doorway's cells fall in it, is an area of its own:
  // its polygons are apart from the rest and close with the door.
  auto footprint = [&](const SolidBox& d, float grow, std::array<float, 12>& out, float& lo, float& hi) {
    const std::array<Vec3, 8> c = corners(d);
    lo = std::numeric_limits<float>::max(), hi = -lo;
    for (const Vec3& p : c) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    // The box seen from above: its two horizontal axes that are most level.
    Vec3 u = d.axes[0] * d.half.x, v = d.axes[2] * d.half.z;
    u.y = v.y = 0;
    const Vec3 du = glm::length(u) > 1e-6f ? glm::normalize(u) * grow : Vec3(grow, 0, 0);
    const Vec3 dv = glm::length(v) > 1e-6f ? glm::normalize(v) * grow : Vec3(0, 0, grow);
    u += du, v += dv;
    const Vec3 m = d.centre;
    const Vec3 q[4] = {m - u - v, m + u - v, m + u + v, m - u + v};
    for (int i = 0; i < 4; ++i) out[3 * i] = q[i].x, out[3 * i + 1] = q[i].y, out[3 * i + 2] = q[i].z;
  };
  const float grow = agent.radius + cfg.cs;
  for (const SolidBox& d : doors) {
    std::array<float, 12> poly;
    float lo, hi;
    footprint(d, grow, poly, lo, hi);
    rcMarkConvexPolyArea(&ctx, poly.data(), 4, lo - agent.climb, hi, kDoorArea, *chf.p);
  }
  if (!rcBuildRegionsMonotone(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
  Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  if (!cset.p || !rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p)) return false;
  Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, *pmesh.p)) return false;
  if (pmesh.p->npolys == 0) return false;
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh.p, *chf.p, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh.p))
    return false;
  for (int i = 0; i < pmesh.p->npolys; ++i) {
    pmesh.p->flags[i] = kWalkFlag;
    if (pmesh.p->areas[i] == RC_WALKABLE_AREA) pmesh.p->areas[i] = 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh.p->verts;
  params.vertCount = pmesh.p->nverts;
  params.polys = pmesh.p->polys;
  params.polyAreas = pmesh.p->areas;
  params.polyFlags = pmesh.p->flags;
  params.polyCount = pmesh.p->npolys;
  params.nvp = pmesh.p->nvp;
  params.detailMeshes = dmesh.p->meshes;
  params.detailVerts = dmesh.p->verts;
  params.detailVertsCount = dmesh.p->nverts;
  params.detailTris = dmesh.p->tris;
  params.detailTriCount = dmesh.p->ntris;
  params.walkableHeight = agent.height;
  params.walkableRadius = agent.radius;
  params.walkableClimb = agent.climb;
  rcVcopy(params.bmin, pmesh.p->bmin);
  rcVcopy(params.bmax, pmesh.p->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return false;
  out.assign(data, data + size);
  dtFree(data);
  cs = cfg.cs;
  return true;
}

Navigation::Navigation(std::span<const SolidBox> solids, std::span<const SolidBox> doors, const NavAgent& agent)
    : impl_(std::make_unique<Impl>()) {
  impl_->build(solids, doors, agent);
  impl_->closed.resize(doors.size(), false);
  impl_->doorPolys.resize(doors.size());
}

Navigation::~Navigation() = default;

bool Navigation::empty() const { return !impl_->query; }

int Navigation::polygons() const {
  if (!impl_->mesh) return 0;
  return static_cast<const dtNavMesh*>(impl_->mesh)->getTile(0)->header->polyCount;
}

bool Navigation::doorClosed(std::size_t door) const { return impl_->closed[door]; }

void Navigation::setDoorClosed(std::size_t door, bool closed) {
  Impl& m = *impl_;
  if (m.closed[door] == closed) return;
  m.closed[door] = closed;
  if (!m.mesh) return;
  for (const dtPolyRef ref : m.doorPolys[door]) {
    unsigned int salt, it, ip;
    m.mesh->decodePolyId(ref, salt, it, ip);
    int& n = m.closedOver[ip];
    n += closed ? 1 : -1;
    m.mesh->setPolyFlags(ref, n > 0 ? kWalkFlag | kClosedFlag : kWalkFlag);
  }
}

bool Navigation::way(Vec3 from, Vec3 to, std::vector<Vec3>& out, float clearance) const {
  out.clear();
  Impl& m = *impl_;
  if (!m.query) return false;
  const float near[3] = {1.0f, 2.5f, 1.0f}, far[3] = {4.0f, 4.0f, 4.0f};
  dtPolyRef start = 0, end = 0;
  float s[3], e[3];
  if (dtStatusFailed(m.query->findNearestPoly(&from.x, near, &m.filter, &start, s)) || !start) return false;
  if (dtStatusFailed(m.query->findNearestPoly(&to.x, far, &m.filter, &end, e)) || !end) {
    // Far off the mesh: toward the nearest place the start's part of it reaches.
    end = start;
    rcVcopy(e, s);
  }
  std::array<dtPolyRef, kMaxPathPolys> path;
  int n = 0;
  if (dtStatusFailed(m.query->findPath(start, end, s, e, &m.filter, path.data(), &n, kMaxPathPolys)) || n == 0) return false;
  if (path[static_cast<std::size_t>(n - 1)] != end)
    m.query->closestPointOnPoly(path[static_cast<std::size_t>(n - 1)], &to.x, e, nullptr);
  std::array<float, 3 * kMaxCorners> pts;
  std::array<dtPolyRef, kMaxCorners> refs;
  int count = 0;
  if (dtStatusFailed(m.query->findStraightPath(s, e, path.data(), n, pts.data(), nullptr, refs.data(), &count, kMaxCorners)))
    return false;
  auto at = [&](int i) { return Vec3{pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]}; };
  for (int i = 1; i < count; ++i) {
    Vec3 corner = at(i);
    if (clearance > 0 && i + 1 < count) {
      // Away from what the way turns around (which lies between its two legs), along the bisector of
      // the turn, as far as the mesh goes.
      const Vec3 back = at(i - 1) - corner, ahead = at(i + 1) - corner;
      Vec3 outward = -((glm::length(back) > 1e-4f ? glm::normalize(back) : Vec3(0)) +
                       (glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : Vec3(0)));
      outward.y = 0;
      if (glm::length(outward) > 1e-4f) {
        const Vec3 shifted = corner + glm::normalize(outward) * clearance;
        float t = 0, normal[3];
        std::array<dtPolyRef, 16> crossed;
        int crossedCount = 0;
        if (dtStatusSucceed(m.query->raycast(refs[static_cast<std::size_t>(i)], &corner.x, &shifted.x, &m.filter, &t, normal,
                                             crossed.data(), &crossedCount, static_cast<int>(crossed.size()))))
          corner += (shifted - corner) * std::min(t, 1.0f) * (t >= 1 ? 1.0f : 0.9f);
      }
    }
    out.push_back(corner);
  }
  return true;
}

SolidBox solidBox(const Collider& c) {
  const SceneObject& o = c.object();
  const Vec3 centre = o.position() + o.rotation() * c.center();
  switch (c.shape()) {
    case Shape::Box: return {centre, glm::mat3_cast(o.rotation()), c.size() * 0.5f};
    case Shape::Sphere: return {centre, glm::mat3(1.0f), Vec3(c.radius())};
    case Shape::Capsule: break;
  }
  return {centre, glm::mat3_cast(o.rotation()), {c.radius(), std::max(c.height() / 2, c.radius()), c.radius()}};
}

namespace {

bool isDoor(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p->tag() == "Door" || p->tag() == "DoorUp") return true;
  return false;
}

// Whether a point lies above a box's footprint, no higher above its top than a step.
bool standsOn(Vec3 p, const SolidBox& b, float climb) {
  const Vec3 r = p - b.centre;
  float top = b.centre.y;
  for (int a = 0; a < 3; ++a) {
    top += b.half[a] * std::abs(b.axes[a].y);
    Vec3 ax = b.axes[a];
    if (std::abs(ax.y) > 0.99f) continue;  // upright: no footprint along it
    ax.y = 0;
    const float across = b.half[a] * glm::length(ax);
    if (std::abs(glm::dot(r, glm::normalize(ax))) > across + 1e-3f) return false;
  }
  return p.y + climb >= top - 1e-3f;
}

}  // namespace

LevelNavigation::LevelNavigation(const std::vector<SceneObject*>& roots, std::span<const Vec3> standing, const NavAgent& agent) {
  std::vector<SolidBox> solids, doors;
  forEachActiveInTrees(roots, [&](SceneObject& o) {
    const Collider* c = o.collider();
    if (!c || !c->enabled() || c->trigger() || o.bodyOwner()) return;
    const SolidBox b = solidBox(*c);
    if (isDoor(o)) {
      doors.push_back(b);
      doors_.push_back({ObjectRef(&o), b});
    } else {
      solids.push_back(b);
    }
  });
  const bool grounded = std::any_of(standing.begin(), standing.end(), [&](Vec3 p) {
    return std::any_of(solids.begin(), solids.end(), [&](const SolidBox& b) { return standsOn(p, b, agent.climb); });
  });
  if (!grounded && !standing.empty()) {
    // A level without a floor: a plane at the lowest feet, under everything and a margin around.
    Vec3 lo = standing[0], hi = standing[0];
    for (const Vec3 p : standing) lo = glm::min(lo, p), hi = glm::max(hi, p);
    for (const SolidBox& b : solids) {
      const Vec3 r = glm::abs(b.axes[0] * b.half.x) + glm::abs(b.axes[1] * b.half.y) + glm::abs(b.axes[2] * b.half.z);
      lo = glm::min(lo, b.centre - r), hi = glm::max(hi, b.centre + r);
    }
    float floor = standing[0].y;
    for (const Vec3 p : standing) floor = std::min(floor, p.y);
    constexpr float kMargin = 10, kThickness = 0.5f;
    const Vec3 half{(hi.x - lo.x) / 2 + kMargin, kThickness / 2, (hi.z - lo.z) / 2 + kMargin};
    solids.push_back({{(lo.x + hi.x) / 2, floor - kThickness / 2, (lo.z + hi.z) / 2}, glm::mat3(1.0f), half});
  }
  mesh_ = std::make_unique<Navigation>(solids, doors, agent);
  updateDoors();
}

void LevelNavigation::updateDoors() {
  for (std::size_t i = 0; i < doors_.size(); ++i) {
    const SceneObject* o = doors_[i].object.get();
    const Collider* c = o ? o->collider() : nullptr;
    bool closed = false;
    if (o && o->active() && c && c->enabled() && !c->trigger()) {
      // Closed while it stands within a quarter of its width of where it was built: a swung leaf or
      // a slid body has left its doorway long before it stands open.
      const SolidBox& at = doors_[i].closed;
      const float width = std::max(at.half.x * glm::length(Vec3{at.axes[0].x, 0, at.axes[0].z}),
                                   at.half.z * glm::length(Vec3{at.axes[2].x, 0, at.axes[2].z}));
      closed = glm::length(solidBox(*c).centre - at.centre) <= width * 0.5f;
    }
    mesh_->setDoorClosed(i, closed);
  }
}

}  // namespace mk
