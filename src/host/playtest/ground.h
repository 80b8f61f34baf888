#pragma once
// Where the player can go in a level as it stands now: a grid over the level seen from above, each
// cell free when the player's box stands there clear of every solid collider it would meet (walls,
// closed doors, enemies) and on a floor, and the ways across it. The cells are at most `cell` across
// and their edges lie where the player's box would touch an upright box's side, so that a gap a
// little wider than the player is found wherever it lies. The machine player plans its walks
// on it and explains with it why a place cannot be reached (walled off, a gap too narrow, a door in
// the way). Read from the scene only: planning never touches the world it plans for.
#include "platform/types.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mk {

class SceneObject;
class World;

// A solid as the ground sees it: a box in the world (a sphere or capsule as the upright box around
// it), with the object it belongs to.
struct GroundSolid {
  Vec3 centre{0};
  glm::mat3 axes{1.0f};
  Vec3 half{0};
  const SceneObject* object = nullptr;
  float bottom() const;
  float top() const;
};

// The walker the ground is made for: its upright box (the player's collider), as walking uses it.
struct Walker {
  Vec3 half{0.4f, 0.9f, 0.4f};
  float centreY = 1;               // the height of the box's centre while it walks
  float feet = 0.1f, head = 1.9f;  // the bottom and top of its collider
};
// The player's walker: its collider's box, as walking takes it (a little short at the feet).
Walker walkerOf(const SceneObject& player);

struct GroundOptions {
  float cell = 0.2f;
  // Kept between the walker and a solid on a planned way, so that a walk does not graze a corner.
  float clearance = 0.02f;
  // Leave out the solids of these objects and of the objects beneath them (what could open).
  std::set<const SceneObject*> without;
  // The walker's half width, when not the player's own (a thinner one finds where a gap is).
  std::optional<float> halfWidth;
};

struct Route {
  std::vector<Vec3> corners;  // after the start, the last one the place reached
  float length = 0;
};

class Ground {
 public:
  // The ground of the scene as it stands, around `around` (the places the player may want to go,
  // first where it stands: a level without a floor there walks on its plane), for `walker`. `ignore` is left out (the player's own object and what is beneath it).
  Ground(World& world, const Walker& walker, const SceneObject* ignore, const std::vector<Vec3>& around,
         const GroundOptions& options = {});
  // The same over solids already gathered (groundSolids).
  Ground(std::vector<GroundSolid> all, const Walker& walker, const std::vector<Vec3>& around, const GroundOptions& options = {});

  int width() const { return nx_; }
  int depth() const { return nz_; }
  float cell() const { return cell_; }                          // the widest a cell is
  glm::vec2 low() const { return {xs_.front(), zs_.front()}; }  // the grid's corners (x, z)
  glm::vec2 high() const { return {xs_.back(), zs_.back()}; }
  int cellAt(Vec3 p) const;  // -1 outside the grid
  Vec3 centreOf(int cell) const;
  // The cell's corners (x, z), lowest first.
  std::pair<glm::vec2, glm::vec2> bounds(int cell) const;
  bool inside(int cell) const { return cell >= 0 && cell < nx_ * nz_; }
  bool free(int cell) const { return inside(cell) && blockedBy_[cell] < 0 && floor_[cell]; }
  bool hasFloor(int cell) const { return inside(cell) && floor_[cell]; }
  // The first solid that keeps the walker out of the cell, if any (null for a ground kept past its
  // world: GroundCache's).
  const SceneObject* blocker(int cell) const {
    return inside(cell) && blockedBy_[cell] >= 0 ? solids_[blockedBy_[cell]].object : nullptr;
  }
  // Forgets the objects its solids belong to, so that it may outlive their world.
  void forgetObjects() {
    for (GroundSolid& s : solids_) s.object = nullptr;
  }
  const std::vector<GroundSolid>& solids() const { return solids_; }
  const Walker& walker() const { return walker_; }

  // The way from `from` to the nearest cell (by the way) that `goal` accepts, `guess` a distance
  // from a cell that never overestimates the way left (0 is always right). None when no such cell
  // can be reached; no corners when `from`'s own cell is one. The corners keep `from`'s height.
  std::optional<Route> route(Vec3 from, const std::function<bool(int)>& goal, const std::function<float(Vec3)>& guess) const;
  // Every cell that can be reached from `from`.
  std::vector<bool> reachable(Vec3 from) const;

  // Whether the walker standing at `p` (its centre at the walker's height) overlaps the box.
  bool touches(Vec3 p, const GroundSolid& box) const;
  // The free cell nearest `p` within `radius` cells, or -1.
  int nearestFree(Vec3 p, int radius) const;

 private:
  bool straight(int a, int b) const;  // a walk from one cell's centre to the other's keeps to free cells
  bool freeAt(int x, int z) const { return x >= 0 && z >= 0 && x < nx_ && z < nz_ && free(z * nx_ + x); }

  float cell_;
  Walker walker_;
  std::vector<float> xs_, zs_;  // the cells' edges along x and z
  int nx_ = 0, nz_ = 0;
  std::vector<GroundSolid> solids_;
  std::vector<int> blockedBy_;  // the solid that holds the walker out of each cell, -1 for none
  std::vector<char> floor_;
};

// The grounds a search plans on, kept: a plan's plays from the level's start meet the same level
// again and again, and a ground is the same while its solids and walker are. Each is kept with the
// ways found on it.
class GroundCache {
 public:
  struct Entry {
    std::shared_ptr<const Ground> ground;                // its objects forgotten
    std::map<std::string, std::optional<Route>> routes;  // by what asked for them
  };
  Entry& get(World& world, const Walker& walker, const SceneObject* ignore, const std::vector<Vec3>& around,
             const GroundOptions& options = {});

 private:
  static constexpr std::size_t kMostKept = 48;  // a few hundred kB each
  std::map<std::string, Entry> entries_;
};

// Every solid collider of the scene as it stands (active, enabled, not a trigger, not of a dynamic
// body), but those under `ignore` and `without`.
std::vector<GroundSolid> groundSolids(World& world, const SceneObject* ignore, const std::set<const SceneObject*>& without = {});
// The box of a collider as its object stands now.
GroundSolid solidOf(const SceneObject& o);

// The distance across the ground (x and z) between two boxes' footprints; 0 when they meet.
float footprintGap(const GroundSolid& a, const GroundSolid& b);
// The distance across the ground from a point to a box's footprint.
float footprintDistance(Vec3 p, const GroundSolid& b);

}  // namespace mk
