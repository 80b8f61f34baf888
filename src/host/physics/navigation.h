#pragma once
// The navigation mesh of a level: where enemies can walk, built with Recast from the level's static
// solid colliders once per scene load, and the ways across it found with Detour. Doors are apart: the
// part of the mesh a door stands in is walked only while the door is open.
#include "platform/object.h"
#include "platform/physics.h"

#include <memory>
#include <span>
#include <vector>

namespace mk {

// A solid as walking and the navigation see it: a box in the world, its centre, axes and half sizes.
struct SolidBox {
  Vec3 centre{0};
  glm::mat3 axes{1.0f};
  Vec3 half{0};
};
// A collider's box as its object stands now: a box or a capsule turned as its object is (a capsule
// as the box around it along its own axes), a sphere as the upright box around it.
SolidBox solidBox(const Collider& c);

// The walker the mesh is made for: how wide, how tall, how high a step it takes. Narrower than the
// demo's capsules, so that a one-unit doorway keeps a way through it; walking itself stops a walker
// at the walls with its own collider.
struct NavAgent {
  float radius = 0.25f;
  float height = 1.8f;
  float climb = 0.25f;
};

class Navigation {
 public:
  // The mesh over `solids`, with `doors` as parts of it that close. The same boxes in the same order
  // give the same mesh. Empty (no way anywhere) when nothing is walkable.
  Navigation(std::span<const SolidBox> solids, std::span<const SolidBox> doors, const NavAgent& agent = {});
  ~Navigation();
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  bool empty() const;
  int polygons() const;
  // A closed door's part of the mesh is not walked. Doors start open.
  void setDoorClosed(std::size_t door, bool closed);
  bool doorClosed(std::size_t door) const;
  // The corners of the way from `from` toward `to` over the mesh, after `from`; the last is `to`'s
  // place on the mesh or, when it cannot be reached, the nearest place to it that can. False (and
  // no corners) when `from` is not on the mesh. Each corner the way turns at is moved up to
  // `clearance` further from what it turns around, for a walker wider than the mesh's agent.
  bool way(Vec3 from, Vec3 to, std::vector<Vec3>& corners, float clearance = 0) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A scene's navigation: the mesh of its static solid colliders (those without a body, not triggers,
// of active objects) and its doors (the solid colliders of objects tagged "Door" or "DoorUp" and of
// the objects beneath them), each closed while it stands where it stood when the mesh was built.
class LevelNavigation {
 public:
  // `standing`: where walkers stand (their feet). A level with no solid beneath any of them walks
  // on the plane of the lowest, as walking does where nothing lies below.
  LevelNavigation(const std::vector<SceneObject*>& roots, std::span<const Vec3> standing, const NavAgent& agent = {});
  // Each door closed or opened as it stands now (an inactive or disabled one is open).
  void updateDoors();
  const Navigation& mesh() const { return *mesh_; }
  std::size_t doors() const { return doors_.size(); }

 private:
  struct Door {
    ObjectRef object;
    SolidBox closed;  // where it stood at the build
  };
  std::vector<Door> doors_;
  std::unique_ptr<Navigation> mesh_;
};

}  // namespace mk
