#pragma once
// The 3D pass: every active object with an enabled collider as a lit solid of its shape, drawn
// instanced (one call per shape and level of detail), trigger volumes as translucent shells with
// outlines, and in edit mode the frame's gizmos as wire boxes. What lies outside the view is left
// out, and each shape is drawn with as many triangles as its size on the screen asks for.
#include "viewer/scene_draws.h"

namespace mk::viewer {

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
    bool sharedEdges = false;                           // a line is the outline of two faces: the box's edges
  };
  void buildMesh(Mesh& m, const std::vector<float>& vertices, const std::vector<unsigned>& triangles,
                 const std::vector<unsigned>& lines);
  void drawInstances(Mesh& m, const std::vector<Instance>& list, bool outline, bool solid = true);
  struct Dots {
    unsigned program = 0;
    int view = -1, projection = -1, perUnit = -1, viewport = -1;
    int cylinder = -1, part = -1;  // the shells': which shape, which of its sides or its outline
  };
  void drawDots(const Dots& kind, const std::vector<Instance>& list, int width, int height, const SceneDraws& d,
                bool cylinder = false, int part = 0);

  unsigned program_ = 0;
  int viewLoc_ = -1, projLoc_ = -1, litLoc_ = -1;
  Dots sphereDots_, capsuleDots_, boxDots_, shellDots_;
  Mesh box_;
  Mesh spheres_[2], cylinders_[2];  // fine, middle; the coarse ones are points
  unsigned dotVao_ = 0, dotBuffer_ = 0;
  DetailDraws detail_;
  DrawStats stats_;
};

}  // namespace mk::viewer
