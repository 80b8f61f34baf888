#pragma once
// The 3D pass: every active object with an enabled collider as a lit solid of its shape, drawn
// instanced (one call per shape and level of detail), trigger volumes as translucent shells with
// outlines, and in edit mode the frame's gizmos as wire boxes. What lies outside the view is left
// out, and each shape is drawn with as many triangles as its size on the screen asks for.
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
  std::vector<Instance> spheres, cylinders;        // solid: meshes, a capsule as its three parts
  std::vector<Instance> dots, capsuleDots;         // solid spheres and capsules small on the screen: points
  std::vector<Instance> triggerSpheres[3], triggerCylinders[3];  // fine, middle, coarse
  void clear();
};
void sortByDetail(const SceneDraws& d, int height, DetailDraws& out);

// What the last frame sent to OpenGL.
struct DrawStats {
  long triangles = 0, calls = 0;  // a point counts as one triangle
};

class SceneView {
 public:
  SceneView();
  ~SceneView();
  SceneView(const SceneView&) = delete;
  SceneView& operator=(const SceneView&) = delete;

  void draw(const SceneDraws& d, int width, int height);
  const DrawStats& stats() const { return stats_; }

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0, instances = 0;
    int indexCount = 0, lineOffset = 0, lineCount = 0;  // triangles, then outline lines
  };
  void buildMesh(Mesh& m, const std::vector<float>& vertices, const std::vector<unsigned>& triangles,
                 const std::vector<unsigned>& lines);
  void drawInstances(Mesh& m, const std::vector<Instance>& list, bool outline, bool solid = true);
  struct Dots {
    unsigned program = 0;
    int view = -1, projection = -1, perUnit = -1, viewport = -1;
  };
  void drawDots(const Dots& kind, const std::vector<Instance>& list, int width, int height, const SceneDraws& d);

  unsigned program_ = 0;
  int viewLoc_ = -1, projLoc_ = -1, litLoc_ = -1;
  Dots sphereDots_, capsuleDots_;
  Mesh box_;
  Mesh spheres_[3], cylinders_[3];  // fine, middle, coarse
  unsigned dotVao_ = 0, dotBuffer_ = 0;
  DetailDraws detail_;
  DrawStats stats_;
};

}  // namespace mk::viewer
