/*
 * Draws a gathered SceneDraws with OpenGL: large shapes as instanced meshes, small ones as single
 * points whose fragment shader casts a ray at the exact shape. The constructor builds the programs
 * and unit meshes, so a context must be current from then until the destructor has run. draw sorts
 * the shapes by detail, then paints solids, trigger volumes and wire boxes, passing each list to
 * drawInstances or drawDots. Both upload Instance records, read at attribute locations 2 to 6. The
 * mesh program stays in use between these calls; drawDots puts it back after using its own.
 */
#include "viewer/scene_view.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>

namespace mk::viewer {

namespace {

// Locations 0 and 1 advance per vertex, 2 to 6 per instance. A mat4 takes four locations, 2 to 5,
// which is why the colour is at 6; buildMesh lays out its attributes by the same numbers, so the
// two must change together.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in mat4 model;
layout(location = 6) in vec4 color;
uniform mat4 view, projection;
out vec3 worldNormal;
out vec4 tint;
void main() {
  worldNormal = mat3(model) * normal;  // every shape is scaled along the axes its normals follow
  tint = color;
  gl_Position = projection * view * model * vec4(position, 1.0);
}
)";

// A tint of alpha 0.3 gives an outline alpha of 0.75; with lit at 2, for an edge stored once but
// shared by two faces, it becomes 1 - 0.25 * 0.25 = 0.9375. Lit surfaces range from 0.35 of their
// colour, facing away from the light, to all of it.
const char* kFragment = R"(#version 330 core
in vec3 worldNormal;
in vec4 tint;
uniform int lit;  // 1 lit, 0 an outline, 2 an edge that stands for the outlines of both its faces
out vec4 fragment;
void main() {
  if (lit != 1) {
    // Drawn over itself, a line of alpha a leaves (1 - a)^2 of what was behind it.
    float a = min(1.0, tint.a * 2.5);
    fragment = vec4(tint.rgb * 0.6, lit == 2 ? 1.0 - (1.0 - a) * (1.0 - a) : a);
    return;
  }
  vec3 n = normalize(worldNormal);
  float light = 0.35 + 0.65 * max(dot(n, normalize(vec3(0.4, 0.9, -0.3))), 0.0);
  fragment = vec4(tint.rgb * light, tint.a);
}
)";

// Small solid spheres as points: each vertex is one sphere (its instance record), drawn as a square
// that covers the sphere's outline on the screen; each of its pixels casts its ray at the sphere
// and, where it hits, is shaded and given depth as the mesh would be.
// What each point's vertex shader starts from: its instance record in, its colour out, and the
// size of a square that covers a round shape reaching `extent` from its centre `c` (eye space).
const std::string kPointVertex = R"(#version 330 core
layout(location = 2) in mat4 model;
layout(location = 6) in vec4 color;
uniform mat4 view, projection;
uniform float perUnit;
flat out vec4 tint;
float pointSize(vec3 c, float extent) {
  // Away from the middle of the view the outline stretches along the ray, by about its distance
  // over its depth.
  float depth = max(-c.z, 0.05);
  return 2.0 * extent * perUnit * length(c) / (depth * depth) + 1.0;
}
)";

const std::string kDotVertex = kPointVertex + R"(
flat out vec3 centre;
flat out float radius;
void main() {
  vec4 c = view * vec4(model[3].xyz, 1.0);
  tint = color;
  centre = c.xyz;
  radius = 0.5 * length(model[0].xyz);
  gl_Position = projection * c;
  gl_PointSize = pointSize(c.xyz, radius);
}
)";

// What both point shaders' pixels share: the ray from the eye through the pixel, where a ray meets
// a sphere, and a hit shaded and given depth as the mesh there would be (the light of kFragment).
const std::string kRayCast = R"(#version 330 core
flat in vec4 tint;
uniform mat4 view, projection;
uniform vec2 viewport;
out vec4 fragment;
vec3 eyeRay() {
  vec2 ndc = gl_FragCoord.xy / viewport * 2.0 - 1.0;
  return vec3(ndc.x / projection[0][0], ndc.y / projection[1][1], -1.0);
}
// Where the ray from the eye first meets the sphere at c of radius r, in units of the ray;
// negative: never.
float sphereHit(vec3 ray, vec3 c, float r) {
  float a = dot(ray, ray), b = dot(ray, c), disc = b * b - a * (dot(c, c) - r * r);
  return disc < 0.0 ? -1.0 : (b - sqrt(disc)) / a;
}
// The pixel of the point `hit` (eye space) on a surface whose normal there is n.
void shade(vec3 hit, vec3 n) {
  vec4 clip = projection * vec4(hit, 1.0);
  gl_FragDepth = 0.5 + 0.5 * clip.z / clip.w;
  vec3 worldNormal = transpose(mat3(view)) * n;
  float light = 0.35 + 0.65 * max(dot(normalize(worldNormal), normalize(vec3(0.4, 0.9, -0.3))), 0.0);
  fragment = vec4(tint.rgb * light, tint.a);
}
)";

// The ray has z = -1, so t is also the depth in front of the eye. A negative t means a miss or a
// hit behind the eye, and discarding it leaves the square's corners unpainted. The hit less the
// centre is as long as the radius, so the division gives a unit normal.
const std::string kDotFragment = kRayCast + R"(
flat in vec3 centre;
flat in float radius;
void main() {
  vec3 ray = eyeRay();
  float t = sphereHit(ray, centre, radius);
  if (t < 0.0) discard;
  shade(t * ray, (t * ray - centre) / radius);
}
)";

// Small solid capsules the same way: the record's unit box holds the capsule whole, its second
// axis the capsule's.
const std::string kCapsuleVertex = kPointVertex + R"(
flat out vec3 centre, axis;
flat out float radius, halfLength;
void main() {
  vec4 c = view * vec4(model[3].xyz, 1.0);
  tint = color;
  centre = c.xyz;
  radius = 0.5 * length(model[0].xyz);
  float height = length(model[1].xyz);
  halfLength = max(0.0, 0.5 * height - radius);
  axis = mat3(view) * (model[1].xyz / height);
  gl_Position = projection * c;
  gl_PointSize = pointSize(c.xyz, radius + halfLength);
}
)";

// Taking out the part of the ray along the axis turns the side into a circle seen end on, solved
// as a quadratic; its hit counts if it lies within halfLength of the centre along the axis. A ray
// parallel to the axis has an a near 0 and is left to the end spheres, which also avoids dividing
// by it. t stays -1 until something is hit, and a later hit replaces it if nearer, so the order of
// the tests doesn't matter.
const std::string kCapsuleFragment = kRayCast + R"(
flat in vec3 centre, axis;
flat in float radius, halfLength;
void main() {
  vec3 ray = eyeRay();
  // The capsule is its middle's side and its two end spheres: the nearest hit of the three.
  float t = -1.0;
  vec3 n = vec3(0.0);
  vec3 o = -centre;  // the eye from the centre
  vec3 across = ray - axis * dot(ray, axis), from = o - axis * dot(o, axis);
  float a = dot(across, across), b = dot(from, across), disc = b * b - a * (dot(from, from) - radius * radius);
  if (a > 1e-12 && disc >= 0.0) {
    float s = (-b - sqrt(disc)) / a;
    if (s > 0.0 && abs(dot(o + s * ray, axis)) <= halfLength) {
      t = s;
      n = (from + s * across) / radius;
    }
  }
  for (float end = -1.0; end <= 1.0; end += 2.0) {
    vec3 c = centre + end * halfLength * axis;
    float s = sphereHit(ray, c, radius);
    if (s > 0.0 && (t < 0.0 || s < t)) {
      t = s;
      n = (s * ray - c) / radius;
    }
  }
  if (t < 0.0) discard;
  shade(t * ray, n);
}
)";

// Small solid boxes the same way: the record's axes are the box's sides; a pixel's ray is cut by
// the box's three pairs of faces, and the face it enters by is the one it shows.
const std::string kBoxVertex = kPointVertex + R"(
flat out vec3 centre;
flat out mat3 sides, toBox;
void main() {
  vec4 c = view * vec4(model[3].xyz, 1.0);
  tint = color;
  centre = c.xyz;
  sides = mat3(view) * mat3(model) * 0.5;  // half the box along each of its axes, in eye space
  // The sides are at right angles: from eye space into the box's, where it spans -1 to 1.
  toBox = transpose(mat3(sides[0] / dot(sides[0], sides[0]), sides[1] / dot(sides[1], sides[1]), sides[2] / dot(sides[2], sides[2])));
  gl_Position = projection * c;
  // How far the box reaches on the screen from its centre's image: a corner at (x, y) off the
  // centre and z nearer is seen (x + cx z / depth) / (depth - z) further out, in units of perUnit.
  vec3 reach = abs(sides[0]) + abs(sides[1]) + abs(sides[2]);
  float depth = -c.z, nearest = depth - reach.z;
  vec2 out2 = (reach.xy + abs(c.xy) * reach.z / max(depth, 0.05)) / max(nearest, 0.05);
  gl_PointSize = 2.0 * perUnit * max(out2.x, out2.y) + 1.0;
}
)";

// Eye and ray go through the same linear map into the box's space, so t still measures the
// eye-space ray. The ray is inside from entering the last pair of faces until leaving the first.
// With o = (0, 0, 4) and dir = (0.1, 0.1, -1), enter is (-10, -10, 3) and leave is (10, 10, 5): it
// hits at t = 3 through the third axis, and the opposite sign of dir turns the normal toward the
// eye.
const std::string kBoxFragment = kRayCast + R"(
flat in vec3 centre;
flat in mat3 sides, toBox;
void main() {
  vec3 ray = eyeRay();
  vec3 o = toBox * -centre, dir = toBox * ray;
  vec3 t1 = (-1.0 - o) / dir, t2 = (1.0 - o) / dir;
  vec3 enter = min(t1, t2), leave = max(t1, t2);
  float t = max(max(enter.x, enter.y), enter.z);
  if (t > min(min(leave.x, leave.y), leave.z) || t <= 0.0) discard;
  int i = t == enter.x ? 0 : t == enter.y ? 1 : 2;
  shade(t * ray, normalize(sides[i]) * -sign(dir[i]));
}
)";

// Small trigger shells the same way, in three passes as the mesh is drawn: first its far side (where
// the ray leaves the shell), then its near side (where it enters), each lit as that side of the mesh
// would be and hidden by what stands in front of it, then its outline. A cylinder (the middle of a
// capsule's shell) is open at its ends.
const std::string kShellVertex = kPointVertex + R"(
uniform int cylinder;
flat out vec3 centre, axis, sideX, sideZ;
flat out float radius, halfLength;
void main() {
  vec4 c = view * vec4(model[3].xyz, 1.0);
  tint = color;
  centre = c.xyz;
  radius = 0.5 * length(model[0].xyz);
  sideX = mat3(view) * model[0].xyz * 0.5;  // the mesh's outline vertices lie along these
  sideZ = mat3(view) * model[2].xyz * 0.5;
  float height = length(model[1].xyz);
  halfLength = cylinder == 1 ? 0.5 * height : 0.0;
  axis = height > 0.0 ? mat3(view) * (model[1].xyz / height) : vec3(0.0, 1.0, 0.0);
  gl_Position = projection * c;
  gl_PointSize = pointSize(c.xyz, radius + halfLength);
}
)";

// side picks the quadratic's larger root for the far side and the smaller for the near one; the
// normal points outward in both, as on the mesh. A cylinder hit beyond halfLength is dropped, not
// capped. In outline, nearest starts at the 0.5 that bounds the pixel's diamond, so a side changes
// it just when it passes through, and the depth is blended along that side so that solids in front
// still hide the line.
const std::string kShellFragment = kRayCast + R"(
uniform int cylinder, part;  // 0 the far side, 1 the near side, 2 the outline
flat in vec3 centre, axis, sideX, sideZ;
flat in float radius, halfLength;
// The outline as the coarse mesh's lines draw it: a sphere's equator, a cylinder's two rims, each
// the polygon of eight sides through the mesh's vertices there. A pixel shows it where a side
// passes through the diamond around the pixel's centre, as a line one pixel wide does.
vec3 window(vec3 p) {
  vec4 clip = projection * vec4(p, 1.0);
  vec3 ndc = clip.xyz / clip.w;
  return vec3((ndc.xy * 0.5 + 0.5) * viewport, 0.5 + 0.5 * ndc.z);
}
void outline(vec3 ray) {
  vec2 q = gl_FragCoord.xy + vec2(0.001);  // a side along a row or column of pixel edges falls on one side
  float nearest = 0.5, depth = 0.0;
  float pixel = length(ray) / (projection[1][1] * viewport.y * 0.5);  // a pixel's width a unit of depth away
  for (int end = 0; end < (cylinder == 1 ? 2 : 1); ++end) {
    vec3 c = centre + (end == 0 ? -halfLength : halfLength) * axis;
    // Far from the circle where the ray meets its plane (a pixel's width there grows as the plane
    // turns away; the polygon lies up to 8 % of the radius inside the circle): not on this outline.
    float t = dot(c, axis) / dot(ray, axis), slant = abs(dot(normalize(ray), axis));
    if (t > 0.0 && abs(length(t * ray - c) - radius) > 3.0 * t * pixel / max(slant, 1e-3) + 0.08 * radius) continue;
    vec3 a = window(c + sideX);
    for (int j = 1; j <= 8; ++j) {
      float angle = 0.78539816 * float(j);
      vec3 b = window(c + cos(angle) * sideX + sin(angle) * sideZ);
      // Along a side the distance (|dx| + |dy|) is least at an end or where it crosses the pixel's row or column.
      vec2 ab = b.xy - a.xy;
      vec4 at = vec4(0.0, 1.0, abs(ab.x) > 1e-6 ? clamp((q.x - a.x) / ab.x, 0.0, 1.0) : 0.0,
                     abs(ab.y) > 1e-6 ? clamp((q.y - a.y) / ab.y, 0.0, 1.0) : 0.0);
      for (int k = 0; k < 4; ++k) {
        vec2 off = abs(a.xy + at[k] * ab - q);
        if (off.x + off.y < nearest) {
          nearest = off.x + off.y;
          depth = mix(a.z, b.z, at[k]);
        }
      }
      a = b;
    }
  }
  if (nearest >= 0.5) discard;
  gl_FragDepth = depth;
  fragment = vec4(tint.rgb * 0.6, min(1.0, tint.a * 2.5));  // unlit, as the meshes' outlines
}
void main() {
  vec3 ray = eyeRay();
  if (part == 2) {
    outline(ray);
    return;
  }
  float side = part == 0 ? 1.0 : -1.0, t;
  vec3 n;
  if (cylinder == 0) {
    float a = dot(ray, ray), b = dot(ray, centre), disc = b * b - a * (dot(centre, centre) - radius * radius);
    if (disc < 0.0) discard;
    t = (b + side * sqrt(disc)) / a;
    n = (t * ray - centre) / radius;
  } else {
    vec3 o = -centre;  // the eye from the centre
    vec3 across = ray - axis * dot(ray, axis), from = o - axis * dot(o, axis);
    float a = dot(across, across), b = dot(from, across), disc = b * b - a * (dot(from, from) - radius * radius);
    if (a < 1e-12 || disc < 0.0) discard;
    t = (-b + side * sqrt(disc)) / a;
    if (abs(dot(o + t * ray, axis)) > halfLength) discard;
    n = (from + t * across) / radius;
  }
  if (t <= 0.0) discard;
  shade(t * ray, n);
}
)";

// Returns a shader the caller must delete. A compile error ends in an exception with the driver's
// log, cut to 1023 characters, so a broken shader stops the constructor.
unsigned compile(GLenum kind, const char* source) {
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
    // An axis at right angles to n: x for the top and bottom faces, y for the others. With b = n x
    // a, a x b gives n back, so the corner order below turns counter-clockwise seen from outside
    // on each of the six faces.
    const glm::vec3 a = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 b = glm::cross(n, a);
    // Six floats make a vertex. Faces don't share corners, since each corner needs its own face's
    // normal: 24 vertices in all, and first runs 0, 4, 8 up to 20.
    const unsigned first = static_cast<unsigned>(v.size() / 6);
    for (auto [s, r] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      const glm::vec3 p = 0.5f * (n + static_cast<float>(s) * a + static_cast<float>(r) * b);
      v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    t.insert(t.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    // Each edge once, where it first comes: it is the outline of both faces that meet there.
    for (unsigned i = 0; i < 4; ++i) {
      const unsigned a = first + i, b = first + (i + 1) % 4;
      auto at = [&](unsigned k) { return glm::vec3(v[6 * k], v[6 * k + 1], v[6 * k + 2]); };
      bool seen = false;
      // Corners are compared by position because each face has its own copies; exact equality
      // works, as the coordinates are all exactly 0.5 or -0.5. Of the 24 edges walked, 12 are
      // kept.
      for (std::size_t e = 0; e < l.size(); e += 2)
        seen = seen || (at(l[e]) == at(b) && at(l[e + 1]) == at(a)) || (at(l[e]) == at(a) && at(l[e + 1]) == at(b));
      if (!seen) l.insert(l.end(), {a, b});
    }
  }
}

// Rows run from the top pole to the bottom one, and each row ends with a copy of its first vertex
// so that the last column can close the circle. With 10 rings and 16 segments that is 11 * 17 =
// 187 vertices and 320 triangles, of which one per segment at each pole has no area.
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
      const unsigned a = i * (segments + 1) + j, b = a + segments + 1;
      t.insert(t.end(), {a, a + 1, b, a + 1, b + 1, b});
      if (i == rings / 2) l.insert(l.end(), {a, a + 1});
    }
}

// The ends stay open: a capsule's end spheres cover them. Vertices come in pairs, bottom at even
// indices and top at odd ones, so a quad spans a to a + 3, and the lines join evens along the
// bottom rim and odds along the top.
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
  glDeleteShader(vs);
  glDeleteShader(fs);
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
    dots->cylinder = glGetUniformLocation(dots->program, "cylinder");
    dots->part = glGetUniformLocation(dots->program, "part");
  }
  std::vector<float> v;
  std::vector<unsigned> t, l;
  auto build = [&](Mesh& m, auto&& shape) {
    // The shape functions append to these lists, and sphere and cylinder number their vertices
    // from 0, so leftovers would be drawn as part of the next mesh.
    v.clear(), t.clear(), l.clear();
    shape();
    buildMesh(m, v, t, l);
  };
  build(box_, [&] { cube(v, t, l); });
  box_.sharedEdges = true;
  // Spheres and cylinders of one level have the same number of segments, 16 or 12, so a capsule's
  // equators fall on its cylinder's rims vertex by vertex; change them in pairs.
  build(spheres_[0], [&] { sphere(v, t, l, 10, 16); });
  build(spheres_[1], [&] { sphere(v, t, l, 6, 12); });
  build(cylinders_[0], [&] { cylinder(v, t, l, 16); });
  build(cylinders_[1], [&] { cylinder(v, t, l, 12); });
  // The dots read the instance records as vertices.
  glGenVertexArrays(1, &dotVao_);
  // The same locations as in buildMesh but without a divisor: the record advances per vertex, so
  // one point is drawn per instance.
  glBindVertexArray(dotVao_);
  glGenBuffers(1, &dotBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, dotBuffer_);
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(2 + i);
    // A matrix column is 16 bytes, giving offsets 0, 16, 32 and 48 from the record's start, so
    // model must stay the first field of Instance.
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

// Triangles and lines share one index buffer, lines after triangles. For the cube that is 36
// triangle indices, then 24 line indices, with lineOffset 36. The vertex array is left ready to
// draw: later draws just refill instances.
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
  glGenBuffers(1, &m.ebo);
  // The vertex array remembers this binding, so it has to be made while m.vao is bound and not
  // undone before the array is.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.instances);
  glBindBuffer(GL_ARRAY_BUFFER, m.instances);
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(2 + i);
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(i * sizeof(glm::vec4)));
    glVertexAttribDivisor(2 + i, 1);
  }
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, color)));
  glVertexAttribDivisor(6, 1);
  glBindVertexArray(0);
}

// Expects program_ to be in use, since litLoc_ is a location in it. With solid false the mesh
// shows as bare lines, as wire boxes do; an empty list costs no call and isn't counted.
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
    // The offset is in bytes: 36 indices of 4 bytes put the cube's lines at 144.
    glDrawElementsInstanced(GL_LINES, m.lineCount, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<std::size_t>(m.lineOffset) * sizeof(unsigned)), n);
    ++stats_.calls;
  }
}

// width and height must be those given to glViewport, as the shaders turn pixel positions back
// into rays by them. cylinder and part matter to the shell program alone.
void SceneView::drawDots(const Dots& kind, const std::vector<Instance>& list, int width, int height, const SceneDraws& d,
                         bool cylinder, int part) {
  if (list.empty()) return;
  glUseProgram(kind.program);
  if (kind.cylinder >= 0) glUniform1i(kind.cylinder, cylinder);
  if (kind.part >= 0) glUniform1i(kind.part, part);
  glUniformMatrix4fv(kind.view, 1, GL_FALSE, glm::value_ptr(d.view));
  glUniformMatrix4fv(kind.projection, 1, GL_FALSE, glm::value_ptr(d.projection));
  glUniform1f(kind.perUnit, d.projection[1][1] * static_cast<float>(height) / 2);
  glUniform2f(kind.viewport, static_cast<float>(width), static_cast<float>(height));
  glEnable(GL_PROGRAM_POINT_SIZE);
  glBindVertexArray(dotVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dotBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)), list.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(list.size()));
  glDisable(GL_PROGRAM_POINT_SIZE);
  stats_.triangles += static_cast<long>(list.size());
  ++stats_.calls;
  glUseProgram(program_);
}

// The order carries the picture: solids write depth first, so trigger volumes blended after them
// are hidden where a solid stands in front. Blending is still on at the end; the next call turns
// it off before its solids.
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
  // Trigger volumes show both their sides, so their far faces must not be skipped.
  glDisable(GL_CULL_FACE);
  drawDots(boxDots_, detail_.boxDots, width, height, d);
  drawDots(sphereDots_, detail_.dots, width, height, d);
  drawDots(capsuleDots_, detail_.capsuleDots, width, height, d);
  // Trigger volumes after the solids, seen through and not hiding what lies behind them.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Trigger boxes come from d, because sortByDetail gives them no levels: they stay meshes at any
  // size.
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
  // Must come back on: glClear obeys the depth mask, so the next frame would otherwise start with
  // this frame's depths.
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace mk::viewer
