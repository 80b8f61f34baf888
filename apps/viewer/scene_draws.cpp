#include "viewer/scene_draws.h"

#include "host/level/scene.h"
#include "host/frame/world.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "viewer/looks.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/matrix_access.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace mk::viewer {

void SceneDraws::clear() {
  for (auto* l : {&boxes, &spheres, &capsules, &triggerBoxes, &triggerSpheres, &triggerCylinders, &wireBoxes}) l->clear();
  labels.clear();
}

namespace {

// The world is +x right, +y up, +z forward; OpenGL's eye looks down -z. The view keeps screen
// right as the camera's +x, which mirrors handedness: faces that turn counter-clockwise in the world turn
// clockwise on the screen.
glm::mat4 viewOf(Vec3 eye, Quat rotation) {
  const Vec3 r = rotation * Vec3{1, 0, 0}, u = rotation * Vec3{0, 1, 0}, f = rotation * Vec3{0, 0, 1};
  glm::mat4 v(1);
  for (int i = 0; i < 3; ++i) {
    v[i][0] = r[i];
    v[i][1] = u[i];
    v[i][2] = -f[i];
  }
  v[3][0] = -glm::dot(r, eye);
  v[3][1] = -glm::dot(u, eye);
  v[3][2] = glm::dot(f, eye);
  return v;
}

// Whether a point lies inside a collider's shape (centre and rotation given in world space).
bool contains(const Collider& c, Vec3 centre, Quat rotation, Vec3 point) {
  const Vec3 p = glm::inverse(rotation) * (point - centre);
  switch (c.shape()) {
    case Shape::Box: return std::abs(p.x) <= c.size().x / 2 && std::abs(p.y) <= c.size().y / 2 && std::abs(p.z) <= c.size().z / 2;
    case Shape::Sphere: return glm::length(p) <= c.radius();
    case Shape::Capsule: {
      const float half = std::max(0.0f, c.height() / 2 - c.radius());
      return glm::length(Vec3{p.x, p.y - std::clamp(p.y, -half, half), p.z}) <= c.radius();
    }
  }
  return false;
}

// Half the height of a collider's shape, for a label over it.
float halfHeight(const Collider& c) {
  switch (c.shape()) {
    case Shape::Box: return c.size().y / 2;
    case Shape::Sphere: return c.radius();
    case Shape::Capsule: return c.height() / 2;
  }
  return 0;
}

bool insideOf(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// Whether the camera sees the object at `target`: a ray from the eye meets nothing solid before it
// but the object itself (or a part of it). Trigger volumes hide nothing, and neither does the
// player the camera sits in.
bool inSight(World& world, Vec3 eye, const SceneObject& object, Vec3 target, const SceneObject* player) {
  constexpr float kPast = 0.01f;  // a step past what the ray may look through, so that it is not met again
  Vec3 from = eye;
  for (int looks = 0; looks < 4; ++looks) {
    const Vec3 way = target - from;
    const float left = glm::length(way);
    if (left < 1e-3f) return true;
    const auto hit = world.physics().raycast(from, way / left, left, false);
    if (!hit || !hit->collider || hit->distance >= left - 0.05f) return true;
    const SceneObject* met = hit->collider->owner;
    if (insideOf(met, &object)) return true;
    if (!player || !insideOf(met, player)) return false;
    from = hit->point + (way / left) * kPast;
  }
  return true;
}

// Drops what lies wholly outside the view: each unit shape fits a sphere of radius 0.87 before
// scaling, and a shape is out when that sphere is behind one of the view's six planes.
void cull(SceneDraws& d) {
  const glm::mat4 m = d.projection * d.view;
  glm::vec4 planes[6];
  for (int i = 0; i < 3; ++i) {
    planes[2 * i] = glm::row(m, 3) + glm::row(m, i);
    planes[2 * i + 1] = glm::row(m, 3) - glm::row(m, i);
  }
  for (auto& p : planes) p /= glm::length(Vec3(p));
  auto outside = [&](const Instance& in) {
    const Vec3 c(in.model[3]);
    const float r =
        0.87f * std::max({glm::length(Vec3(in.model[0])), glm::length(Vec3(in.model[1])), glm::length(Vec3(in.model[2]))});
    for (auto& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return true;
    return false;
  };
  for (auto* l : {&d.boxes, &d.spheres, &d.capsules, &d.triggerBoxes, &d.triggerSpheres, &d.triggerCylinders})
    std::erase_if(*l, outside);
}

}  // namespace

namespace {

// The overview of a scene without a camera: from behind and above the middle of what there is.
Eye overview(Vec3 lo, Vec3 hi) {
  const Vec3 mid = lo.x <= hi.x ? (lo + hi) * 0.5f : Vec3{0};
  const float extent = lo.x <= hi.x ? std::max(4.0f, glm::length(hi - lo)) : 10.0f;
  const Vec3 eye = mid + Vec3{0, extent * 0.6f, -extent * 1.1f};
  const Vec3 f = glm::normalize(mid - eye);
  const float yaw = std::atan2(f.x, f.z), pitch = -std::asin(f.y);
  return {eye, glm::angleAxis(yaw, Vec3{0, 1, 0}) * glm::angleAxis(pitch, Vec3{1, 0, 0})};
}

}  // namespace

void gatherScene(World& world, const Looks& looks, float aspect, bool triggers, SceneDraws& out, const Eye* eye) {
  out.clear();
  // The editor's eye is outside every object: nothing is left out for sitting around the camera.
  SceneObject* camera = eye ? nullptr : world.mainCamera();
  const SceneObject* player = camera ? findPlayerObject(world) : nullptr;
  Vec3 lo{1e30f}, hi{-1e30f};
  const std::string scene = world.activeSceneName();
  if (camera) out.eye = camera->position();
  const Looks::InScene looksHere = looks.in(scene);
  forEachActiveInTrees(world.roots(), [&](SceneObject& object) {
    SceneObject* o = &object;
    const Look& look = looksHere.of(o->id());
    if (look.hidden) return;
    const Collider* c = o->collider();
    const bool shown = c && c->enabled();
    const Quat rot = o->rotation();
    const Vec3 centre = o->position() + (shown ? rot * c->center() : Vec3{0});
    // A label says where an object is that the player could see: none through a wall or a shut drawer.
    if (!look.label.empty() && (!camera || inSight(world, out.eye, *o, centre, player)))
      out.labels.push_back({centre + Vec3{0, (shown ? halfHeight(*c) : 0) + 0.35f, 0}, look.label});
    if (!shown) return;
    // The camera sits inside its player's capsule: the view would be of its inside.
    if (camera && (insideOf(camera, o) || (player && o == player))) return;
    // From inside a trigger volume its shell would tint the whole view: it shows once the camera is out.
    if (c->trigger() && camera && contains(*c, centre, rot, out.eye)) return;
    lo = glm::min(lo, centre);
    hi = glm::max(hi, centre);
    Color col = look.color ? *look.color : tagColor(o->tag());
    if (c->trigger()) col.a = look.color ? col.a * 0.35f : 0.3f;
    const glm::vec4 colour{col.r, col.g, col.b, col.a};
    const glm::mat4 base = glm::translate(glm::mat4(1), centre) * glm::mat4_cast(rot);
    auto& boxes = c->trigger() ? out.triggerBoxes : out.boxes;
    auto& spheres = c->trigger() ? out.triggerSpheres : out.spheres;
    if (c->trigger() && !triggers) return;
    switch (c->shape()) {
      case Shape::Box: boxes.push_back({glm::scale(base, c->size()), colour}); break;
      case Shape::Sphere: spheres.push_back({glm::scale(base, Vec3{c->radius() * 2}), colour}); break;
      case Shape::Capsule: {
        const float r = c->radius(), half = std::max(0.0f, c->height() / 2 - r);
        if (!c->trigger()) {
          out.capsules.push_back({glm::scale(base, Vec3{r * 2, half * 2 + r * 2, r * 2}), colour});
          break;
        }
        out.triggerCylinders.push_back({glm::scale(base, Vec3{r * 2, half * 2, r * 2}), colour});
        for (float end : {-half, half})
          spheres.push_back({glm::scale(glm::translate(base, Vec3{0, end, 0}), Vec3{r * 2}), colour});
        break;
      }
    }
  });
  for (const GizmoDraw& g : world.gizmos())
    out.wireBoxes.push_back(
        {glm::scale(glm::translate(glm::mat4(1), g.center), g.size), {g.color.r, g.color.g, g.color.b, g.color.a}});
  out.projection = glm::perspective(glm::radians(60.0f), aspect, 0.05f, 1000.0f);
  if (eye || camera) {
    const Eye e = eye ? *eye : Eye{camera->position(), camera->rotation()};
    out.view = viewOf(e.position, e.rotation);
  } else {
    const Eye e = overview(lo, hi);
    out.view = viewOf(e.position, e.rotation);
  }
  cull(out);
}

void DetailDraws::clear() {
  for (auto* l : {&boxes, &spheres, &cylinders, &boxDots, &dots, &capsuleDots}) l->clear();
  for (int i = 0; i < 3; ++i) {
    triggerSpheres[i].clear();
    triggerCylinders[i].clear();
  }
}

namespace {

// Screen diameters (pixels) below which a shape takes its next coarser level. A solid box, sphere or
// capsule under kDotPixels is drawn as a point; a larger capsule as a cylinder between two spheres.
// A translucent capsule's parts share their levels, its spheres' equators on its cylinder's rims;
// the coarsest shells are points outlined by their meshes' lines.
constexpr float kDotPixels = 32, kMiddleShellPixels = 96, kCoarseShellPixels = 24;

}  // namespace

void sortByDetail(const SceneDraws& d, int height, DetailDraws& out) {
  out.clear();
  // A unit of width at view depth z spans this many pixels divided by z.
  const float perUnit = d.projection[1][1] * static_cast<float>(height) / 2;
  const glm::vec4 depthRow = glm::row(d.view, 2);
  auto pixels = [&](const Instance& in) {
    const float depth = std::max(0.05f, -glm::dot(depthRow, in.model[3]));
    return glm::length(Vec3(in.model[0])) * perUnit / depth;
  };
  // A point whose centre is off the screen is not drawn at all, though its shape reaches in: such
  // a shape keeps its mesh.
  const glm::mat4 toClip = d.projection * d.view;
  auto onScreen = [&](const Instance& in) {
    const glm::vec4 c = toClip * in.model[3];
    return c.w > 0 && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w;
  };
  auto shell = [&](const Instance& in) {
    const float p = pixels(in);
    return p >= kMiddleShellPixels ? 0 : p >= kCoarseShellPixels || !onScreen(in) ? 1 : 2;
  };
  for (const Instance& in : d.boxes) {
    // A box across its corners; one flat along an axis stays a mesh, which shows its faces as they are.
    const float sides[3] = {glm::length(Vec3(in.model[0])), glm::length(Vec3(in.model[1])), glm::length(Vec3(in.model[2]))};
    const float longest = std::max({sides[0], sides[1], sides[2]}), shortest = std::min({sides[0], sides[1], sides[2]});
    const float across = std::sqrt(sides[0] * sides[0] + sides[1] * sides[1] + sides[2] * sides[2]);
    const float depth = std::max(0.05f, -glm::dot(depthRow, in.model[3]));
    const bool dot = across * perUnit / depth < kDotPixels && shortest > 1e-3f * longest && onScreen(in);
    (dot ? out.boxDots : out.boxes).push_back(in);
  }
  for (const Instance& in : d.spheres) (pixels(in) < kDotPixels && onScreen(in) ? out.dots : out.spheres).push_back(in);
  for (const Instance& in : d.capsules) {
    if (pixels(in) < kDotPixels && onScreen(in)) {
      out.capsuleDots.push_back(in);
      continue;
    }
    // The unit box's height is the capsule's whole height; its middle is that less a diameter.
    const float diameter = glm::length(Vec3(in.model[0])), height = glm::length(Vec3(in.model[1]));
    const glm::vec4 up = in.model[1] / height;
    const float half = std::max(0.0f, height - diameter) / 2;
    Instance middle = in;
    middle.model[1] = up * (2 * half);
    out.cylinders.push_back(middle);
    for (const float end : {-half, half}) {
      Instance ball = in;
      ball.model[1] = up * diameter;
      ball.model[3] += up * end;
      out.spheres.push_back(ball);
    }
  }
  for (const Instance& in : d.triggerSpheres) out.triggerSpheres[shell(in)].push_back(in);
  for (const Instance& in : d.triggerCylinders) out.triggerCylinders[shell(in)].push_back(in);
}

Eye cameraEye(World& world, const Looks& looks) {
  if (SceneObject* camera = world.mainCamera()) return {camera->position(), camera->rotation()};
  Vec3 lo{1e30f}, hi{-1e30f};
  const std::string scene = world.activeSceneName();
  const Looks::InScene looksHere = looks.in(scene);
  forEachActiveInTrees(world.roots(), [&](SceneObject& o) {
    const Collider* c = o.collider();
    if (!c || !c->enabled() || looksHere.of(o.id()).hidden) return;
    const Vec3 centre = o.position() + o.rotation() * c->center();
    lo = glm::min(lo, centre);
    hi = glm::max(hi, centre);
  });
  return overview(lo, hi);
}

}  // namespace mk::viewer
