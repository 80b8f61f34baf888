/*
 * Builds the unit meshes and shader programs once, then draws each frame's instance lists with
 * them in a fixed order of passes. The constructor sends the generated shapes through buildMesh
 * and links one program for meshes and four for shapes shown as points. For a frame, draw sets the
 * common state, has sortByDetail split the solids and round triggers into detail_, and hands the
 * lists to drawInstances or drawDots, which upload them and add to stats_. Meshes need program_
 * current, so drawDots puts it back. Construction, drawing and destruction need a current OpenGL
 * context.
 */
#include "viewer/scene_view.h"

#include "viewer/shaders.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>

namespace mk::viewer {

using namespace shaders;

namespace {

// Throws with the driver's log on failure, so a returned name is a compiled shader and link has
// just its own step to check.
unsigned compile(GLenum kind, const char* source) {
#ifdef __EMSCRIPTEN__
  // WebGL 2 reads GLSL ES 3.00: the same shaders under its version line and the precision it asks for.
  const std::string desktop = "#version 330 core";
  // This copy must live until glShaderSource has read it, because source is pointed into it below.
  // The version line has to come first in a shader, so it is replaced in place; a source that
  // starts otherwise goes through unchanged.
  std::string es = source;
  if (es.starts_with(desktop)) es.replace(0, desktop.size(), "#version 300 es\nprecision highp float;\nprecision highp int;");
  source = es.c_str();
#endif
  const unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("viewer shader: ") + log);
  }
  return s;
}

// Unit shapes centred at the origin: a cube of side 1, a sphere of diameter 1, a cylinder of
// diameter 1 and height 1 along y. Vertices are position then normal; triangles turn
// counter-clockwise seen from outside. A sphere's outline is its equator (`rings` even).
void cube(std::vector<float>& v, std::vector<unsigned>& t, std::vector<unsigned>& l) {
  const int faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (auto& f : faces) {
    const glm::vec3 n(f[0], f[1], f[2]);
    // An axis parallel to n would make the cross product zero and flatten the face, so the two y
    // faces take x instead. With b = n x a, going from a to b turns counter-clockwise about n. For
    // n = (0, 1, 0), a is (1, 0, 0) and b is (0, 0, -1), which puts the first corner at (-0.5,
    // 0.5, 0.5).
    const glm::vec3 a = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 b = glm::cross(n, a);
    // A vertex is six floats. Faces do not share corners, since each needs its own normal, so the
    // cube has 24 vertices rather than 8.
    const unsigned first = static_cast<unsigned>(v.size() / 6);
    for (auto [s, r] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      const glm::vec3 p = 0.5f * (n + static_cast<float>(s) * a + static_cast<float>(r) * b);
      v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    t.insert(t.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    // Each edge once, where it first comes: it is the outline of both faces that meet there.
    for (unsigned i = 0; i < 4; ++i) {
      // The neighbouring face has its own copies of these corners under other indices, so edges
      // are matched by position, in either direction. Exact comparison holds because each
      // coordinate is exactly 0.5 or -0.5. Of the 24 face sides, 12 edges remain.
      const unsigned a = first + i, b = first + (i + 1) % 4;
      auto at = [&](unsigned k) { return glm::vec3(v[6 * k], v[6 * k + 1], v[6 * k + 2]); };
      bool seen = false;
      for (std::size_t e = 0; e < l.size(); e += 2)
        seen = seen || (at(l[e]) == at(b) && at(l[e + 1]) == at(a)) || (at(l[e]) == at(a) && at(l[e + 1]) == at(b));
      if (!seen) l.insert(l.end(), {a, b});
    }
  }
}

// Rows run from the pole at +y down to the one at -y. Each has segments + 1 vertices, the last
// closing the seam onto the first. A pole's row falls together in one point, so half of the
// triangles next to it have no area.
void sphere(std::vector<float>& v, std::vector<unsigned>& t, std::vector<unsigned>& l, int rings, int segments) {
  for (int i = 0; i <= rings; ++i) {
    const float phi = static_cast<float>(M_PI) * i / rings;
    for (int j = 0; j <= segments; ++j) {
      const float theta = 2 * static_cast<float>(M_PI) * j / segments;
      const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      v.insert(v.end(), {n.x * 0.5f, n.y * 0.5f, n.z * 0.5f, n.x, n.y, n.z});
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // With 16 segments a row holds 17 vertices: for i = 2, j = 3, a is 37 and b, one row further
      // down, is 54.
      const unsigned a = i * (segments + 1) + j, b = a + segments + 1;
      t.insert(t.end(), {a, a + 1, b, a + 1, b + 1, b});
      if (i == rings / 2) l.insert(l.end(), {a, a + 1});
    }
}

// Makes the wall alone, with no discs at the ends. Vertices come in pairs, bottom then top, so
// column j starts at index 2 * j; the outline is the two rims.
void cylinder(std::vector<float>& v, std::vector<unsigned>& t, std::vector<unsigned>& l, int segments) {
  const float radius = 0.5f;
  for (int j = 0; j <= segments; ++j) {
    const float theta = 2 * static_cast<float>(M_PI) * j / segments;
    const float x = std::cos(theta), z = std::sin(theta);
    v.insert(v.end(), {x * radius, -0.5f, z * radius, x, 0, z});
    v.insert(v.end(), {x * radius, 0.5f, z * radius, x, 0, z});
  }
  for (int j = 0; j < segments; ++j) {
    const unsigned a = 2 * j;
    t.insert(t.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    l.insert(l.end(), {a, a + 2, a + 1, a + 3});
  }
}

}  // namespace

namespace {

unsigned link(const char* vertex, const char* fragment) {
  const unsigned vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
  const unsigned program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here and goes when its program does, so no
  // shader names need keeping.
  glDeleteShader(vs);
  glDeleteShader(fs);
  // Shaders that compile can still fail to link (an output the next stage lacks, too many
  // attributes for the driver): said as a compile failure is, not left to draw nothing.
  int ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error(std::string("viewer shader program: ") + log);
  }
  return program;
}

}  // namespace

SceneView::SceneView() {
  program_ = link(kVertex, kFragment);
  viewLoc_ = glGetUniformLocation(program_, "view");
  projLoc_ = glGetUniformLocation(program_, "projection");
  litLoc_ = glGetUniformLocation(program_, "lit");
  for (auto [dots, vertex, fragment] : {std::tuple{&sphereDots_, kDotVertex.c_str(), kDotFragment.c_str()},
                                        {&capsuleDots_, kCapsuleVertex.c_str(), kCapsuleFragment.c_str()},
                                        {&boxDots_, kBoxVertex.c_str(), kBoxFragment.c_str()},
                                        {&shellDots_, kShellVertex.c_str(), kShellFragment.c_str()}}) {
    dots->program = link(vertex, fragment);
    dots->view = glGetUniformLocation(dots->program, "view");
    dots->projection = glGetUniformLocation(dots->program, "projection");
    dots->perUnit = glGetUniformLocation(dots->program, "perUnit");
    dots->viewport = glGetUniformLocation(dots->program, "viewport");
    // A program without this uniform gives -1, and drawDots then leaves it alone; the same goes
    // for part.
    dots->cylinder = glGetUniformLocation(dots->program, "cylinder");
    dots->part = glGetUniformLocation(dots->program, "part");
  }
  std::vector<float> v;
  std::vector<unsigned> t, l;
  // The three lists are shared scratch space. They must be emptied before each shape, because the
  // generators append, and sphere and cylinder number their vertices from 0.
  auto build = [&](Mesh& m, auto&& shape) {
    v.clear(), t.clear(), l.clear();
    shape();
    buildMesh(m, v, t, l);
  };
  build(box_, [&] { cube(v, t, l); });
  box_.sharedEdges = true;
  build(spheres_[0], [&] { sphere(v, t, l, 10, 16); });
  build(spheres_[1], [&] { sphere(v, t, l, 6, 12); });
  build(cylinders_[0], [&] { cylinder(v, t, l, 16); });
  build(cylinders_[1], [&] { cylinder(v, t, l, 12); });
  // The dots read the instance records as vertices.
  glGenVertexArrays(1, &dotVao_);
  glBindVertexArray(dotVao_);
  glGenBuffers(1, &dotBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, dotBuffer_);
  // A mat4 attribute takes four locations, one per column, so the model sits at 2 to 5 and the
  // colour at 6, as in buildMesh. With no divisor set, each record is one vertex and so one point.
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(2 + i);
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(i * sizeof(glm::vec4)));
  }
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, color)));
  glBindVertexArray(0);
}

SceneView::~SceneView() {
  for (Mesh* m : {&box_, &cylinders_[0], &cylinders_[1], &spheres_[0], &spheres_[1]}) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ebo);
    glDeleteBuffers(1, &m->instances);
  }
  glDeleteVertexArrays(1, &dotVao_);
  glDeleteBuffers(1, &dotBuffer_);
  glDeleteProgram(program_);
  for (const Dots* dots : {&sphereDots_, &capsuleDots_, &boxDots_, &shellDots_}) glDeleteProgram(dots->program);
}

// Puts triangle and outline indices into one buffer, triangles first, so that both draws share a
// vertex array. The instance buffer gets its layout here and its contents in drawInstances.
void SceneView::buildMesh(Mesh& m, const std::vector<float>& vertices, const std::vector<unsigned>& triangles,
                          const std::vector<unsigned>& lines) {
  std::vector<unsigned> indices = triangles;
  indices.insert(indices.end(), lines.begin(), lines.end());
  m.indexCount = static_cast<int>(triangles.size());
  m.lineOffset = static_cast<int>(triangles.size());
  m.lineCount = static_cast<int>(lines.size());
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  // The element buffer's binding belongs to the vertex array, so it must be made while m.vao is
  // bound. The array buffer's does not: each glVertexAttribPointer call captures the buffer bound
  // at that moment, so m.instances has to be bound before the pointers that follow.
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.instances);
  glBindBuffer(GL_ARRAY_BUFFER, m.instances);
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(2 + i);
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(i * sizeof(glm::vec4)));
    // Advances once per instance instead of once per vertex; without it the corners of one shape
    // would read different instances' matrices.
    glVertexAttribDivisor(2 + i, 1);
  }
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, color)));
  glVertexAttribDivisor(6, 1);
  glBindVertexArray(0);
}

// Expects program_ to be current with its matrices set. Replaces the mesh's instance buffer on
// each call, so one mesh can serve several lists in a frame, as box_ does for solids, triggers and
// gizmos.
void SceneView::drawInstances(Mesh& m, const std::vector<Instance>& list, bool outline, bool solid) {
  if (list.empty()) return;
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.instances);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)), list.data(), GL_STREAM_DRAW);
  const auto n = static_cast<GLsizei>(list.size());
  if (solid) {
    glUniform1i(litLoc_, 1);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, n);
    stats_.triangles += static_cast<long>(m.indexCount / 3) * n;
    ++stats_.calls;
  }
  if (outline) {
    glUniform1i(litLoc_, m.sharedEdges ? 2 : 0);
    // lineOffset counts indices but OpenGL wants bytes: the box's lines start after 36 indices, at
    // byte 144.
    glDrawElementsInstanced(GL_LINES, m.lineCount, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<std::size_t>(m.lineOffset) * sizeof(unsigned)), n);
    ++stats_.calls;
  }
}

void SceneView::drawDots(const Dots& kind, const std::vector<Instance>& list, int width, int height, const SceneDraws& d,
                         bool cylinder, int part) {
  if (list.empty()) return;
  glUseProgram(kind.program);
  if (kind.cylinder >= 0) glUniform1i(kind.cylinder, cylinder);
  if (kind.part >= 0) glUniform1i(kind.part, part);
  glUniformMatrix4fv(kind.view, 1, GL_FALSE, glm::value_ptr(d.view));
  glUniformMatrix4fv(kind.projection, 1, GL_FALSE, glm::value_ptr(d.projection));
  // Pixels that one world unit covers at distance 1 under a perspective projection. The screen's
  // height spans 2 units after projection, hence the half: a 60 degree vertical view has 1.732
  // here, so 1080 pixels give about 935.
  glUniform1f(kind.perUnit, d.projection[1][1] * static_cast<float>(height) / 2);
  glUniform2f(kind.viewport, static_cast<float>(width), static_cast<float>(height));
#ifndef __EMSCRIPTEN__
  glEnable(GL_PROGRAM_POINT_SIZE);  // WebGL always takes a point's size from its shader
#endif
  glBindVertexArray(dotVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dotBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)), list.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(list.size()));
#ifndef __EMSCRIPTEN__
  glDisable(GL_PROGRAM_POINT_SIZE);
#endif
  stats_.triangles += static_cast<long>(list.size());
  ++stats_.calls;
  // Later drawInstances calls set litLoc_ on whichever program is current, and the wire boxes
  // follow the shell points directly.
  glUseProgram(program_);
}

void SceneView::draw(const SceneDraws& d, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.52f, 0.66f, 0.8f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glUseProgram(program_);
  glUniformMatrix4fv(viewLoc_, 1, GL_FALSE, glm::value_ptr(d.view));
  glUniformMatrix4fv(projLoc_, 1, GL_FALSE, glm::value_ptr(d.projection));
  stats_ = {};
  sortByDetail(d, height, detail_);
  glDisable(GL_BLEND);
  // Solids are closed: their far sides are hidden and skipped. The view mirrors handedness, so a
  // face turned toward the eye winds clockwise on the screen.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  drawInstances(box_, detail_.boxes, false);
  drawInstances(spheres_[0], detail_.spheres, false);
  drawInstances(cylinders_[0], detail_.cylinders, false);
  // Trigger shells are drawn with both sides, so that the far wall shows through the near one.
  glDisable(GL_CULL_FACE);
  drawDots(boxDots_, detail_.boxDots, width, height, d);
  drawDots(sphereDots_, detail_.dots, width, height, d);
  drawDots(capsuleDots_, detail_.capsuleDots, width, height, d);
  // Trigger volumes after the solids, seen through and not hiding what lies behind them.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawInstances(box_, d.triggerBoxes, true);
  for (int i = 0; i < 2; ++i) {
    drawInstances(spheres_[i], detail_.triggerSpheres[i], true);
    drawInstances(cylinders_[i], detail_.triggerCylinders[i], true);
  }
  // The coarsest shells as points: far sides, near sides, outlines.
  for (const bool cylinder : {false, true})
    for (const int part : {0, 1, 2})
      drawDots(shellDots_, cylinder ? detail_.triggerCylinders[2] : detail_.triggerSpheres[2], width, height, d, cylinder, part);
  drawInstances(box_, d.wireBoxes, true, false);
  // Must be on again before the next frame: glClear obeys the depth mask, and the old depths would
  // otherwise stay.
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace mk::viewer
