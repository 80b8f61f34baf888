#pragma once
// What one frame of the 3D pass draws, gathered from the world apart from OpenGL (so that it is
// tested and measured without a display): every active object with an enabled collider as an
// instance of its shape, trigger volumes and gizmos apart, what lies outside the view left out,
// and each shape sorted by the level of detail its size on the screen asks for.
#include "platform/types.h"

#include <glm/mat4x4.hpp>

#include <string>
#include <vector>

namespace mk {
class World;
}

namespace mk::viewer {

class Looks;

struct Instance {
  glm::mat4 model;
  glm::vec4 color;
};

// What one frame draws, gathered from the world; kept apart from OpenGL so it can be measured alone.
struct SceneDraws {
  std::vector<Instance> boxes, spheres, capsules;  // solids; a capsule's unit box holds it whole
  std::vector<Instance> triggerBoxes, triggerSpheres, triggerCylinders;
  std::vector<Instance> wireBoxes;  // the gizmos the editor drawing hooks drew this frame
  struct Label {
    Vec3 at;  // world point the label stands over: the top of the object's shape
    std::string text;
  };
  std::vector<Label> labels;  // the active objects' look labels
  glm::mat4 view{1}, projection{1};
  Vec3 eye{0};
  void clear();
};

// Where a view is taken from: the editor's own camera flies apart from the level's.
struct Eye {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
};

// Gathers the draws of the world as the main camera sees it (an overview when there is none), or
// as `eye` sees it when given. Shapes wholly outside the view are left out.
void gatherScene(World& world, const Looks& looks, float aspect, bool triggers, SceneDraws& out, const Eye* eye = nullptr);
// The pose the main camera gives the view (an overview when there is none).
Eye cameraEye(World& world, const Looks& looks);

// The draws of a frame by level of detail, for a screen `height` pixels high: a shape's level
// follows the diameter it shows on the screen.
struct DetailDraws {
  std::vector<Instance> boxes, spheres, cylinders;               // solid: meshes, a capsule as its three parts
  std::vector<Instance> boxDots, dots, capsuleDots;              // solid boxes, spheres and capsules small on the screen: points
  std::vector<Instance> triggerSpheres[3], triggerCylinders[3];  // fine, middle, coarse (drawn as points)
  void clear();
};
void sortByDetail(const SceneDraws& d, int height, DetailDraws& out);

}  // namespace mk::viewer
