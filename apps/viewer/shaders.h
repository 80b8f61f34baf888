#pragma once
// The scene view's GLSL (OpenGL 3.3 core): the meshes' shader, and the shaders that draw a small
// sphere, capsule, box or shell as one point whose fragments cast a ray at the exact shape (each
// begins with kPointVertex or kRayCast, which the others share).
#include <string>

namespace mk::viewer::shaders {

inline const char* kVertex = R"(#version 330 core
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

inline const char* kFragment = R"(#version 330 core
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
inline const std::string kPointVertex = R"(#version 330 core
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

inline const std::string kDotVertex = kPointVertex + R"(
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
inline const std::string kRayCast = R"(#version 330 core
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

inline const std::string kDotFragment = kRayCast + R"(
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
inline const std::string kCapsuleVertex = kPointVertex + R"(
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

inline const std::string kCapsuleFragment = kRayCast + R"(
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
inline const std::string kBoxVertex = kPointVertex + R"(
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

inline const std::string kBoxFragment = kRayCast + R"(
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
inline const std::string kShellVertex = kPointVertex + R"(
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

inline const std::string kShellFragment = kRayCast + R"(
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

}  // namespace mk::viewer::shaders
