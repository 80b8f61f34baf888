// Frames per second of the viewer's 3D pass (gathering the scene and drawing it) at 1280x720 for
// 1,000, 10,000 and 30,000 objects, and beside it the floor under it (DrawFloor): the same frame's
// instances, as the viewer gathers and sorts them, drawn with what no drawing can do without. Needs
// a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/mk_viewer_bench
#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "platform/declare.h"
#include "viewer/looks.h"
#include "viewer/scene_view.h"
#include "viewer/window.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/type_ptr.hpp>
#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The program hands the game's classes to the host.
const bool kClassesRegistered = (mk::registerAllClasses(), true);

// A grid of boxes, spheres and capsules in front of the camera, a tenth of them trigger volumes.
nlohmann::json gridScene(int n) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back(
      {{"id", "view"}, {"position", {0, 12, -20}}, {"rotation", {25, 0, 0}}, {"components", {{{"type", "MainCamera"}}}}});
  const int side = static_cast<int>(std::ceil(std::sqrt(n)));
  for (int i = 0; i < n; ++i) {
    nlohmann::json collider;
    if (i % 3 == 0) collider["box"] = {0.8, 0.8, 0.8};
    else if (i % 3 == 1) collider["sphere"] = 0.4;
    else collider["capsule"] = {{"radius", 0.3}, {"height", 1.2}};
    if (i % 10 == 0) collider["trigger"] = true;
    objects.push_back({{"id", fmt::format("o{}", i)},
                       {"tag", i % 2 ? "Enemy" : "Untagged"},
                       {"position", {(i % side) - side / 2.0, 0.5, i / side}},
                       {"collider", collider}});
  }
  return {{"name", "grid"}, {"objects", objects}};
}

// The grid scene started in a world of its own, with its looks.
struct GridWorld {
  explicit GridWorld(int n) : game(mk::gameFromScene(gridScene(n), "grid.json")), world(game, store, rec), looks(*game) {
    world.start("grid");
  }
  std::shared_ptr<const mk::Game> game;
  mk::MemoryStore store;
  mk::Recorder rec;
  mk::World world;
  const mk::viewer::Looks looks;
};

constexpr int kWidth = 1280, kHeight = 720;

// One window for every benchmark here (it brings up Dear ImGui, which is brought up once).
mk::viewer::Window& benchWindow() {
  static mk::viewer::Window window("missionkit draw benchmark", kWidth, kHeight);
  return window;
}

void DrawObjects(benchmark::State& state) {
  mk::viewer::Window& window = benchWindow();
  static mk::viewer::SceneView view;
  GridWorld grid(static_cast<int>(state.range(0)));
  mk::viewer::SceneDraws draws;
  for (auto _ : state) {
    mk::viewer::gatherScene(grid.world, grid.looks, static_cast<float>(kWidth) / kHeight, true, draws);
    window.bindTarget();
    view.draw(draws, kWidth, kHeight);
    glFinish();
  }
  state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = static_cast<double>(view.stats().triangles);
  state.counters["calls"] = static_cast<double>(view.stats().calls);
}
BENCHMARK(DrawObjects)->Arg(0)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a frame that reads the world, without OpenGL.
void GatherObjects(benchmark::State& state) {
  GridWorld grid(static_cast<int>(state.range(0)));
  mk::viewer::SceneDraws draws;
  for (auto _ : state) mk::viewer::gatherScene(grid.world, grid.looks, static_cast<float>(kWidth) / kHeight, true, draws);
}
BENCHMARK(GatherObjects)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The floor under the viewer's pass: the same frame (the grid's instances as the viewer gathers and
// sorts them by detail; the same meshes, points, blended shells and outlines) drawn with instance
// records uploaded once, one flat colour, points as plain squares and each coarse shell once (the
// viewer draws its far side, near side and outline).
using mk::viewer::Instance;

constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 2) in mat4 model;
layout(location = 6) in vec4 color;
uniform mat4 view, projection;
flat out vec4 tint;
void main() {
  tint = color;
  gl_Position = projection * view * model * vec4(position, 1.0);
}
)";
constexpr const char* kPointVertex = R"(#version 330 core
layout(location = 2) in mat4 model;
layout(location = 6) in vec4 color;
uniform mat4 view, projection;
uniform float perUnit;
flat out vec4 tint;
void main() {
  vec4 c = view * vec4(model[3].xyz, 1.0);
  tint = color;
  gl_Position = projection * c;
  gl_PointSize = length(model[0].xyz) * perUnit / max(-c.z, 0.05) + 1.0;
}
)";
constexpr const char* kFlat = R"(#version 330 core
flat in vec4 tint;
out vec4 fragment;
void main() { fragment = tint; }
)";

unsigned program(const char* vertex, const char* fragment) {
  const unsigned p = glCreateProgram();
  for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
    const unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    glAttachShader(p, s);
    glDeleteShader(s);
  }
  glLinkProgram(p);
  return p;
}

// The instance record's columns and colour as attributes 2 to 6, one record per instance or vertex.
void instanceAttributes(int divisor) {
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(2 + i);
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(i * sizeof(glm::vec4)));
    glVertexAttribDivisor(2 + i, divisor);
  }
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, color)));
  glVertexAttribDivisor(6, divisor);
}

// A unit shape's triangles and outline, as the viewer's meshes have them (positions only).
struct Shape {
  std::vector<float> vertices;
  std::vector<unsigned> triangles, lines;
};
Shape cube() {
  Shape s;
  for (int f = 0; f < 6; ++f) {
    glm::vec3 n(0);
    n[f / 2] = f % 2 ? -1.0f : 1.0f;
    const glm::vec3 a = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0), b = glm::cross(n, a);
    const auto first = static_cast<unsigned>(s.vertices.size() / 3);
    for (auto [u, v] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      const glm::vec3 p = 0.5f * (n + static_cast<float>(u) * a + static_cast<float>(v) * b);
      s.vertices.insert(s.vertices.end(), {p.x, p.y, p.z});
    }
    s.triangles.insert(s.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    if (f < 2)  // the edges: the loops of two opposite faces and the four that join them
      for (unsigned i = 0; i < 4; ++i) s.lines.insert(s.lines.end(), {first + i, first + (i + 1) % 4});
  }
  for (unsigned i = 0; i < 4; ++i) s.lines.insert(s.lines.end(), {i, 4 + (7 - i) % 4});
  return s;
}
Shape sphere(int rings, int segments) {
  Shape s;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= segments; ++j) {
      const float phi = static_cast<float>(M_PI) * i / rings, theta = 2 * static_cast<float>(M_PI) * j / segments;
      s.vertices.insert(s.vertices.end(),
                        {0.5f * std::sin(phi) * std::cos(theta), 0.5f * std::cos(phi), 0.5f * std::sin(phi) * std::sin(theta)});
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const unsigned a = i * (segments + 1) + j, b = a + segments + 1;
      s.triangles.insert(s.triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
      if (i == rings / 2) s.lines.insert(s.lines.end(), {a, a + 1});
    }
  return s;
}
Shape cylinder(int segments) {
  Shape s;
  for (int j = 0; j <= segments; ++j) {
    const float theta = 2 * static_cast<float>(M_PI) * j / segments;
    s.vertices.insert(s.vertices.end(), {0.5f * std::cos(theta), -0.5f, 0.5f * std::sin(theta)});
    s.vertices.insert(s.vertices.end(), {0.5f * std::cos(theta), 0.5f, 0.5f * std::sin(theta)});
  }
  for (int j = 0; j < segments; ++j) {
    const unsigned a = 2 * j;
    s.triangles.insert(s.triangles.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    s.lines.insert(s.lines.end(), {a, a + 2, a + 1, a + 3});
  }
  return s;
}

// One list of instances of one shape, its records uploaded once.
struct Batch {
  unsigned vao = 0, buffers[3] = {};
  int triangles = 0, lines = 0, count = 0;
  Batch(const Shape* shape, const std::vector<Instance>& list) : count(static_cast<int>(list.size())) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(3, buffers);
    if (shape) {
      glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shape->vertices.size() * sizeof(float)), shape->vertices.data(),
                   GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
      std::vector<unsigned> indices = shape->triangles;
      indices.insert(indices.end(), shape->lines.begin(), shape->lines.end());
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
                   GL_STATIC_DRAW);
      triangles = static_cast<int>(shape->triangles.size());
      lines = static_cast<int>(shape->lines.size());
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)), list.data(), GL_STATIC_DRAW);
    instanceAttributes(shape ? 1 : 0);
    glBindVertexArray(0);
  }
  ~Batch() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(3, buffers);
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  void draw(bool solid, bool outline) const {
    if (count == 0) return;
    glBindVertexArray(vao);
    if (!triangles) {
      glDrawArrays(GL_POINTS, 0, count);
      return;
    }
    if (solid) glDrawElementsInstanced(GL_TRIANGLES, triangles, GL_UNSIGNED_INT, nullptr, count);
    if (outline)
      glDrawElementsInstanced(GL_LINES, lines, GL_UNSIGNED_INT, reinterpret_cast<void*>(triangles * sizeof(unsigned)), count);
  }
};

void DrawFloor(benchmark::State& state) {
  mk::viewer::Window& window = benchWindow();
  GridWorld grid(static_cast<int>(state.range(0)));
  mk::viewer::SceneDraws d;
  mk::viewer::gatherScene(grid.world, grid.looks, static_cast<float>(kWidth) / kHeight, true, d);
  mk::viewer::DetailDraws detail;
  mk::viewer::sortByDetail(d, kHeight, detail);
  const Shape box = cube(), fine = sphere(10, 16), middle = sphere(6, 12), tube = cylinder(16), coarseTube = cylinder(12);
  // The viewer's order: solids, their points, then the shells blended, nearest detail first.
  const Batch solids[] = {{&box, detail.boxes}, {&fine, detail.spheres}, {&tube, detail.cylinders}};
  const Batch points[] = {{nullptr, detail.boxDots}, {nullptr, detail.dots}, {nullptr, detail.capsuleDots}};
  const Batch shells[] = {{&box, d.triggerBoxes},
                          {&fine, detail.triggerSpheres[0]},
                          {&tube, detail.triggerCylinders[0]},
                          {&middle, detail.triggerSpheres[1]},
                          {&coarseTube, detail.triggerCylinders[1]}};
  const Batch shellPoints[] = {{nullptr, detail.triggerSpheres[2]}, {nullptr, detail.triggerCylinders[2]}};
  const unsigned meshes = program(kMeshVertex, kFlat), dots = program(kPointVertex, kFlat);
  for (unsigned p : {meshes, dots}) {
    glUseProgram(p);
    glUniformMatrix4fv(glGetUniformLocation(p, "view"), 1, GL_FALSE, glm::value_ptr(d.view));
    glUniformMatrix4fv(glGetUniformLocation(p, "projection"), 1, GL_FALSE, glm::value_ptr(d.projection));
  }
  glUniform1f(glGetUniformLocation(dots, "perUnit"), d.projection[1][1] * static_cast<float>(kHeight) / 2);
  long triangles = 0;
  for (auto _ : state) {
    window.bindTarget();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.52f, 0.66f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(meshes);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    for (const Batch& b : solids) b.draw(true, false);
    glDisable(GL_CULL_FACE);
    glUseProgram(dots);
    glEnable(GL_PROGRAM_POINT_SIZE);
    for (const Batch& b : points) b.draw(true, false);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Batch& b : shellPoints) b.draw(true, false);
    glDisable(GL_PROGRAM_POINT_SIZE);
    glUseProgram(meshes);
    for (const Batch& b : shells) b.draw(true, true);
    glDepthMask(GL_TRUE);
    glFinish();
  }
  for (const Batch* list : {solids, shells})
    for (int i = 0; i < (list == solids ? 3 : 5); ++i) triangles += static_cast<long>(list[i].triangles / 3) * list[i].count;
  for (const Batch* list : {points, shellPoints})
    for (int i = 0; i < (list == points ? 3 : 2); ++i) triangles += list[i].count;
  glDeleteProgram(meshes);
  glDeleteProgram(dots);
  state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(DrawFloor)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
