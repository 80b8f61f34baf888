// The viewer's edit mode on screen (editor_ui.h says what it does): the editor's camera, one frame
// of edit mode (toolbar, keys, picking with a click) and the handles that move, turn and scale the
// selected object. The inspector and the class catalogue are inspector.cpp.
//
// Index of this file:
//   1. Points on the screen, rays, hits and snapping
//   2. The camera
//   3. One frame of edit mode
//   4. Handles
#include "viewer/editor_ui.h"

#include "host/level/scene.h"
#include "host/frame/world.h"
#include "platform/field_codec.h"
#include "platform/physics.h"
#include "viewer/looks.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mk::viewer {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Points on the screen, rays, hits and snapping

namespace {

// Indexed by axis: 0, 1 and 2 are x, y and z, and 3 is the square that scales all three at once.
const ImU32 kAxisColours[4] = {IM_COL32(230, 70, 60, 255), IM_COL32(90, 200, 80, 255), IM_COL32(70, 120, 240, 255),
                               IM_COL32(230, 230, 230, 255)};
// Marks the handle under the mouse or being dragged, and the selected object's bounds.
const ImU32 kHot = IM_COL32(255, 220, 60, 255);

// A world point on the screen, in the game's pixels; false behind the eye.
bool project(const SceneDraws& d, Vec3 p, ImVec2& out) {
  const glm::vec4 c = d.projection * d.view * glm::vec4(p, 1);
  // w shrinks to zero at the eye's plane and is negative behind it, where the division below would
  // blow up or mirror the point.
  if (c.w <= 1e-4f) return false;
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // Clip space runs from -1 to 1 with y up, the screen from 0 with y down, so y is flipped. On a
  // 1280 by 720 display, clip (0, 0) lands on (640, 360).
  out = ImVec2((c.x / c.w * 0.5f + 0.5f) * size.x, (0.5f - c.y / c.w * 0.5f) * size.y);
  return true;
}

// The ray under a screen point.
void rayAt(const SceneDraws& d, ImVec2 m, Vec3& origin, Vec3& dir) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // The reverse of project(): the same screen point is taken back to the world at two clip depths,
  // and the ray runs from the first to the second.
  const glm::mat4 inv = glm::inverse(d.projection * d.view);
  const float x = m.x / size.x * 2 - 1, y = 1 - m.y / size.y * 2;
  glm::vec4 a = inv * glm::vec4(x, y, -1, 1), b = inv * glm::vec4(x, y, 1, 1);
  // The inverse of a perspective matrix leaves w other than 1, so both points need the division
  // before they can be subtracted.
  a /= a.w;
  b /= b.w;
  origin = Vec3(a);
  dir = glm::normalize(Vec3(b) - Vec3(a));
}

// Where the ray enters the collider, or nothing (a ray from inside it passes through).
std::optional<float> hit(const SceneObject& o, const Collider& c, Vec3 origin, Vec3 dir) {
  // The ray is turned into the collider's own frame, where a box lies along the axes. Turning
  // keeps lengths, so the distance found there holds in the world too.
  const Quat rot = o.rotation();
  const Vec3 centre = o.position() + rot * c.center();
  const Vec3 p = glm::inverse(rot) * (origin - centre), v = glm::inverse(rot) * dir;
  if (c.shape() == Shape::Sphere) {
    // With a unit direction the quadratic's first factor is 1. For a radius of 1 and an origin 5
    // units in front of the centre, b is -5, q is 24 and disc is 1, so t is 4. A negative q means
    // that the origin is inside.
    const float b = glm::dot(p, v), q = glm::dot(p, p) - c.radius() * c.radius();
    const float disc = b * b - q;
    if (q < 0 || disc < 0) return std::nullopt;
    const float t = -b - std::sqrt(disc);
    return t >= 0 ? std::optional(t) : std::nullopt;
  }
  // Whatever is neither sphere nor box is tested as the upright box around its radius and height,
  // so its rounded ends catch clicks a little outside the shape.
  const Vec3 half = c.shape() == Shape::Box ? c.size() * 0.5f : Vec3{c.radius(), c.height() * 0.5f, c.radius()};
  float near = -std::numeric_limits<float>::infinity(), far = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces never crosses them: it misses if it starts outside
    // them, and otherwise they set no limit. Dividing by v[i] would give useless distances.
    if (std::abs(v[i]) < 1e-8f) {
      if (std::abs(p[i]) > half[i]) return std::nullopt;
      continue;
    }
    float t1 = (-half[i] - p[i]) / v[i], t2 = (half[i] - p[i]) / v[i];
    if (t1 > t2) std::swap(t1, t2);
    // The ray is inside the box from the last face pair entered to the first one left. With half
    // of 0.5 and an origin 5 units off, that is from 4.5 to 5.5.
    near = std::max(near, t1);
    far = std::min(far, t2);
  }
  // A negative near means that the box is behind the origin or around it.
  if (far < near || near < 0) return std::nullopt;
  return near;
}

// Distance from p to the nearest point of the segment, in pixels. The clamp keeps that point
// between the ends, and a segment of no length counts as a single point, which handles() uses for
// the centre square.
float segmentDistance(ImVec2 p, ImVec2 a, ImVec2 b) {
  const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// The angles are extracted in the order Y, X, Z but returned as x, y, z in degrees, the layout in
// which handles() changes one component and passes them to eulerDegrees().
Vec3 eulerOf(Quat q) {
  float y = 0, x = 0, z = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
  return glm::degrees(Vec3{x, y, z});
}

// Rounds to the nearest multiple of the step: 0.37 with a step of 0.25 gives 0.25. A step of zero
// or less leaves the value alone.
float snapped(float v, float step) { return step > 0 ? std::round(v / step) * step : v; }

json vec3Json(Vec3 v) { return {floatJson(v.x), floatJson(v.y), floatJson(v.z)}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The camera

const Eye& EditorUi::eye(World& world, const Looks& looks) {
  // Runs on the first call and again after leave(). From then on yaw_ and pitch_ hold the
  // direction, and the rotation is rebuilt from them at each call.
  if (!placed_) {
    // Behind and above the level's camera, looking a little down: the player is in view, not
    // around the eye.
    eye_ = cameraEye(world, looks);
    const Vec3 f = eye_.rotation * Vec3{0, 0, 1};
    yaw_ = std::atan2(f.x, f.z);
    // A positive pitch looks down, hence the minus sign. The inner clamp keeps rounding from
    // pushing asin out of its range, and the outer one stops short of straight up or down, where
    // yaw would lose its meaning.
    pitch_ = std::clamp(-std::asin(std::clamp(f.y, -1.0f, 1.0f)) + 0.3f, -1.5f, 1.5f);
    if (world.mainCamera()) eye_.position += Vec3{-f.x * 6, 3, -f.z * 6};
    placed_ = true;
  }
  // Pitch is applied first and yaw about the world's up axis after it, so the view never rolls.
  eye_.rotation = glm::angleAxis(yaw_, Vec3{0, 1, 0}) * glm::angleAxis(pitch_, Vec3{1, 0, 0});
  return eye_;
}

void EditorUi::look(const SceneDraws&) {
  const ImGuiIO& io = ImGui::GetIO();
  // Flying has to start outside the ImGui windows, but then lasts until the button is up, even if
  // the mouse passes over a window.
  if (io.MouseClicked[1] && !io.WantCaptureMouse) flying_ = true;
  if (!io.MouseDown[1]) flying_ = false;
  if (flying_) {
    yaw_ += io.MouseDelta.x * 0.005f;
    pitch_ = std::clamp(pitch_ + io.MouseDelta.y * 0.005f, -1.5f, 1.5f);
  }
  if (!io.WantCaptureMouse && io.MouseWheel != 0) eye_.position += eye_.rotation * Vec3{0, 0, 1} * io.MouseWheel * 1.5f;
}

void EditorUi::fly(const Uint8* keys, double seconds) {
  if (!flying_) return;
  // Scaled by the time passed, so the speed is 6 units a second, or 18 with Shift, at whatever
  // frame rate.
  const float speed = static_cast<float>(seconds) * (keys[SDL_SCANCODE_LSHIFT] ? 18.0f : 6.0f);
  const Vec3 f = eye_.rotation * Vec3{0, 0, 1}, r = eye_.rotation * Vec3{1, 0, 0};
  if (keys[SDL_SCANCODE_W]) eye_.position += f * speed;
  if (keys[SDL_SCANCODE_S]) eye_.position -= f * speed;
  if (keys[SDL_SCANCODE_D]) eye_.position += r * speed;
  if (keys[SDL_SCANCODE_A]) eye_.position -= r * speed;
  // E and Q move along the world's y axis, not the camera's, so height changes straight up and
  // down however the view is pitched.
  if (keys[SDL_SCANCODE_E]) eye_.position.y += speed;
  if (keys[SDL_SCANCODE_Q]) eye_.position.y -= speed;
}

// ---------------------------------------------------------------------------------------------
// One frame of edit mode

void EditorUi::draw(World& world, Editor& editor, const Looks& looks, const SceneDraws& draws, bool scripted,
                    std::string& clicked, std::vector<json>& steps) {
  // A hierarchy click on the object already selected gives no step. The click is cleared below in
  // a scripted session as well, so it cannot linger into a later frame.
  if (!scripted && !clicked.empty() && clicked != editor.selected()) steps.push_back({{"select", clicked}});
  clicked.clear();
  // The level data as it would be saved, looked at again after each change.
  if (editor.version() != seenVersion_ || editor.saves() != seenSaves_) {
    seenVersion_ = editor.version();
    seenSaves_ = editor.saves();
    doc_ = editor.levelData();
    unsaved_ = editor.unsaved();
  }
  // The order matters: the toolbar may change the handle that handles() then draws, and handles()
  // must run before pick(), since it takes the click that grabs a handle.
  look(draws);
  toolbar(world, editor, scripted, steps);
  inspector(world, editor, scripted, steps);
  handles(world, editor, draws, scripted, steps);
  if (!scripted) pick(world, looks, draws, steps);
}

void EditorUi::toolbar(World& world, Editor& editor, bool scripted, std::vector<json>& steps) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(size.x * 0.5f, 8), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0));
  ImGui::Begin("Editor", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::Text("Editing %s  (%s)%s", world.activeSceneName().c_str(), editor.sceneFile().filename().c_str(),
              unsaved_ ? "  - not saved" : "");
  ImGui::BeginDisabled(scripted);
  // The buttons only queue steps and change nothing in the world here. The handle, the snap box
  // and the snap steps are the editor's own state and change at once.
  auto ask = [&](json step) { steps.push_back(std::move(step)); };
  if (ImGui::Button("Play (F2)")) ask({{"editMode", false}});
  ImGui::SameLine();
  ImGui::BeginDisabled(!editor.canUndo());
  if (ImGui::Button("Undo")) ask({{"undo", true}});
  if (editor.canUndo() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s (Ctrl+Z)", editor.undoLabel().c_str());
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(!editor.canRedo());
  if (ImGui::Button("Redo")) ask({{"redo", true}});
  if (editor.canRedo() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s (Ctrl+Y)", editor.redoLabel().c_str());
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button("Save")) ask({{"save", true}});
  ImGui::SameLine();
  ImGui::TextDisabled("|");
  ImGui::SameLine();
  // The radio values 0, 1 and 2 stand for the Handle enumerators in their declared order, so the
  // two must be kept alike.
  int h = static_cast<int>(handle_);
  ImGui::RadioButton("Move (W)", &h, 0);
  ImGui::SameLine();
  ImGui::RadioButton("Rotate (E)", &h, 1);
  ImGui::SameLine();
  ImGui::RadioButton("Scale (R)", &h, 2);
  handle_ = static_cast<Handle>(h);
  ImGui::Checkbox("Snap (Ctrl inverts)", &snap_);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 4);
  ImGui::DragFloat("units", &moveStep_, 0.05f, 0.05f, 10, "%.2f");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 4);
  ImGui::DragFloat("degrees", &angleStep_, 1, 1, 90, "%.0f");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 4);
  ImGui::DragFloat("scale", &scaleStep_, 0.01f, 0.01f, 1, "%.2f");
  if (ImGui::Button("Add object")) {
    // Four units in front of the eye, then rounded to quarter units whatever the snap step is:
    // 1.37 becomes 1.25.
    const Vec3 at = eye_.position + eye_.rotation * Vec3{0, 0, 4};
    ask({{"add",
          {{"id", freshId(world, "object")},
           {"position", vec3Json(glm::round(at * 4.0f) / 4.0f)},
           {"collider", {{"box", {1, 1, 1}}}}}}});
  }
  const std::string& sel = editor.selected();
  ImGui::BeginDisabled(sel.empty());
  ImGui::SameLine();
  if (ImGui::Button("Add child") && !sel.empty()) ask({{"add", {{"id", freshId(world, sel + "_child")}}}, {"parent", sel}});
  ImGui::SameLine();
  if (ImGui::Button("Duplicate (Ctrl+D)")) ask({{"duplicate", sel}, {"as", freshId(world, sel)}});
  ImGui::SameLine();
  if (ImGui::Button("Remove (Del)")) ask({{"remove", sel}});
  ImGui::EndDisabled();
  ImGui::EndDisabled();
  // Drawn after both disabled blocks have ended, so a refusal is not greyed out in a scripted
  // session.
  if (!editor.lastRefusal().empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.45f, 0.35f, 1));
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40);
    ImGui::TextWrapped("Refused: %s", editor.lastRefusal().c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  if (auto it = editor.notes().find(""); it != editor.notes().end())
    for (auto& line : it->second) ImGui::TextColored(ImVec4(1, 0.8f, 0.3f, 1), "%s", line.c_str());
  ImGui::End();
}

void EditorUi::key(const SDL_KeyboardEvent& e, World& world, Editor& editor, std::vector<json>& steps) {
  // While flying, W, E, S and D steer the camera and must not switch handles. Ignoring repeats
  // makes a held Delete remove one object, not one after another.
  if (flying_ || e.repeat) return;
  const bool ctrl = e.keysym.mod & KMOD_CTRL, shift = e.keysym.mod & KMOD_SHIFT;
  const std::string& sel = editor.selected();
  switch (e.keysym.scancode) {
    case SDL_SCANCODE_Z:
      // Shift turns undo into redo, and nothing is queued when there is nothing to undo or redo.
      if (ctrl && (shift ? editor.canRedo() : editor.canUndo())) steps.push_back({{shift ? "redo" : "undo", true}});
      break;
    case SDL_SCANCODE_Y:
      if (ctrl && editor.canRedo()) steps.push_back({{"redo", true}});
      break;
    case SDL_SCANCODE_S:
      if (ctrl) steps.push_back({{"save", true}});
      break;
    case SDL_SCANCODE_D:
      if (ctrl && !sel.empty()) steps.push_back({{"duplicate", sel}, {"as", freshId(world, sel)}});
      break;
    case SDL_SCANCODE_DELETE:
      if (!sel.empty()) steps.push_back({{"remove", sel}});
      break;
    case SDL_SCANCODE_W:
      if (!ctrl) handle_ = Handle::Move;
      break;
    case SDL_SCANCODE_E:
      if (!ctrl) handle_ = Handle::Rotate;
      break;
    case SDL_SCANCODE_R:
      if (!ctrl) handle_ = Handle::Scale;
      break;
    default: break;
  }
}

std::string EditorUi::freshId(World& world, const std::string& stem) const {
  // The number goes after the whole stem, starting from 1: "door" gives "door1", or "door2" if
  // that is taken, and a copy of "door1" is first tried as "door11".
  for (int n = 1;; ++n) {
    std::string id = stem + std::to_string(n);
    if (!world.findById(id)) return id;
  }
}

void EditorUi::pick(World& world, const Looks& looks, const SceneDraws& draws, std::vector<json>& steps) {
  const ImGuiIO& io = ImGui::GetIO();
  // Clicks on ImGui windows and those made during a drag are no picks.
  if (!io.MouseClicked[0] || io.WantCaptureMouse || drag_.on) return;
  Vec3 origin, dir;
  rayAt(draws, io.MousePos, origin, dir);
  std::string best;
  float nearest = std::numeric_limits<float>::infinity();
  forEachActiveInTrees(world.roots(), [&](SceneObject& o) {
    const Collider* c = o.collider();
    // Picking goes by colliders, so an object without an enabled one, or one that the looks hide,
    // cannot be clicked in the scene.
    if (!c || !c->enabled() || looks.of(world.activeSceneName(), o.id()).hidden) return;
    if (auto t = hit(o, *c, origin, dir); t && *t < nearest) {
      nearest = *t;
      best = o.id();
    }
  });
  // A click that hits nothing still gives a step, with an empty id, which clears the selection.
  steps.push_back({{"select", best}});
}

// ---------------------------------------------------------------------------------------------
// Handles

void EditorUi::handles(World& world, Editor& editor, const SceneDraws& draws, bool scripted, std::vector<json>& steps) {
  // Looked up by id each frame, so no pointer is kept to an object that a step may have removed.
  SceneObject* o = editor.selected().empty() ? nullptr : world.findById(editor.selected());
  if (drag_.on && (!o || o->id() != drag_.id)) drag_.on = false;
  if (!o) return;
  ImDrawList& dl = *ImGui::GetBackgroundDrawList();
  const ImGuiIO& io = ImGui::GetIO();
  Collider* col = o->collider();

  // The selected object's bounds.
  if (col) {
    const Vec3 half = col->shape() == Shape::Box      ? col->size() * 0.5f
                      : col->shape() == Shape::Sphere ? Vec3{col->radius()}
                                                      : Vec3{col->radius(), col->height() * 0.5f, col->radius()};
    const Quat rot = o->rotation();
    const Vec3 centre = o->position() + rot * col->center();
    ImVec2 corner[8];
    bool all = true;
    // The three low bits of i choose the sign along x, y and z: corner 5 is (+, -, +). project()
    // stands before the && so that it runs for each corner.
    for (int i = 0; i < 8; ++i)
      all = project(draws, centre + rot * (half * Vec3{i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1}), corner[i]) && all;
    // Corners that differ in one bit share an edge, and drawing from the one with the bit clear
    // gives each of the 12 edges once. With a corner behind the eye the whole box is left out.
    if (all)
      for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
          if (!(i & bit)) dl.AddLine(corner[i], corner[i | bit], kHot, 1.5f);
  }

  const Vec3 origin = o->position();
  ImVec2 o2;
  if (!project(draws, origin, o2)) return;
  // Growing with the distance keeps the handles about the same size on the screen: 1.8 units at a
  // distance of 10, and never under 0.5.
  const float length = std::max(0.5f, 0.18f * glm::length(origin - eye_.position));
  // Moving goes along the world's axes (the quaternion is the identity, w first), turning and
  // scaling along the object's own.
  const Quat rot = handle_ == Handle::Move ? Quat{1, 0, 0, 0} : o->rotation();
  Vec3 axis[3];
  ImVec2 tip[3];
  bool shown[3];
  for (int i = 0; i < 3; ++i) {
    Vec3 a{0};
    a[i] = 1;
    axis[i] = rot * a;
    shown[i] = project(draws, origin + axis[i] * length, tip[i]);
  }
  // What the mouse is over.
  int hover = -1;
  if (!io.WantCaptureMouse && !drag_.on) {
    // The nearest axis within 9 pixels wins.
    float best = 9;
    for (int i = 0; i < 3; ++i) {
      if (!shown[i]) continue;
      const float d = segmentDistance(io.MousePos, o2, tip[i]);
      if (d < best) best = d, hover = i;
    }
    // The three axes all start at the centre, where they tie at distance zero, so the centre
    // square takes precedence.
    if (handle_ == Handle::Scale && segmentDistance(io.MousePos, o2, o2) < 9) hover = 3;
  }
  // hover stays -1 during a drag, so the dragged axis stays lit wherever the mouse goes.
  const int lit = drag_.on ? drag_.axis : hover;
  for (int i = 0; i < 3; ++i) {
    if (!shown[i]) continue;
    const ImU32 c = i == lit ? kHot : kAxisColours[i];
    dl.AddLine(o2, tip[i], c, 3);
    if (handle_ == Handle::Move) dl.AddCircleFilled(tip[i], 6, c, 3);
    if (handle_ == Handle::Rotate) dl.AddCircle(tip[i], 8, c, 16, 2.5f);
    if (handle_ == Handle::Scale) dl.AddRectFilled(ImVec2(tip[i].x - 5, tip[i].y - 5), ImVec2(tip[i].x + 5, tip[i].y + 5), c);
  }
  if (handle_ == Handle::Scale)
    dl.AddRectFilled(ImVec2(o2.x - 6, o2.y - 6), ImVec2(o2.x + 6, o2.y + 6), lit == 3 ? kHot : kAxisColours[3]);
  if (scripted) return;

  if (!drag_.on && hover >= 0 && io.MouseClicked[0]) {
    // Scaling changes the collider's measures, so without a collider there is nothing to drag.
    if (handle_ == Handle::Scale && !col) {
      editor.refused("'" + o->id() + "' has no collider to scale");
      return;
    }
    // The starting state serves twice: each frame's preview is worked out from it, so that
    // rounding does not pile up, and letting go restores it.
    drag_ = Drag{};
    drag_.on = true;
    drag_.axis = hover;
    drag_.id = o->id();
    drag_.startX = io.MousePos.x;
    drag_.startY = io.MousePos.y;
    drag_.world = o->position();
    drag_.local = o->localPosition();
    drag_.euler = eulerOf(o->localRotation());
    if (col) {
      drag_.size = col->size();
      drag_.radius = col->radius();
      drag_.height = col->height();
    }
    // Starts as the value that means no change, so that a click without a drag gives no step.
    drag_.value = handle_ == Handle::Move ? drag_.world : handle_ == Handle::Rotate ? drag_.euler : Vec3{1};
    ImGui::GetIO().MouseClicked[0] = false;  // the click is the handle's, not a pick
  }
  if (!drag_.on) return;

  // The drag so far, along the handle's axis on the screen.
  const bool snap = snap_ != io.KeyCtrl;
  const float dx = io.MousePos.x - drag_.startX, dy = io.MousePos.y - drag_.startY;
  // Mouse motion along the axis as drawn, turned into world units. If the axis is 90 pixels long
  // for 1.8 units, 45 pixels along it give 0.9. An axis seen end on is too short to divide by and
  // gives no motion.
  auto along = [&](int i) {
    const float sx = tip[i].x - o2.x, sy = tip[i].y - o2.y, len = std::sqrt(sx * sx + sy * sy);
    return len < 1 ? 0.0f : (dx * sx + dy * sy) / (len * len) * length;
  };
  if (handle_ == Handle::Move) {
    Vec3 p = drag_.world + axis[drag_.axis] * along(drag_.axis);
    // The coordinate itself is snapped, not the distance moved: from 0.1, a drag of 0.3 with a
    // step of 0.25 ends at 0.5.
    if (snap) p[drag_.axis] = snapped(p[drag_.axis], moveStep_);
    drag_.value = p;
    o->setPosition(p);
  } else if (handle_ == Handle::Rotate) {
    Vec3 e = drag_.euler;
    // Half a degree per pixel of sideways motion; up and down do nothing. From zero, 100 pixels
    // give 50 degrees, which snap to 45 with a step of 15.
    e[drag_.axis] += dx * 0.5f;
    if (snap) e[drag_.axis] = snapped(e[drag_.axis], angleStep_);
    drag_.value = e;
    o->setLocalRotation(eulerDegrees(e));
  } else if (col) {
    // On the centre square, right and up enlarge, and 150 pixels double the size. On an axis,
    // dragging by the handle's full length doubles it.
    const float f = drag_.axis == 3 ? 1 + (dx - dy) / 150.0f : 1 + along(drag_.axis) / length;
    float g = std::max(0.05f, f);
    // Snapping could round a small factor to zero, so at least one step is kept, as the 0.05 above
    // keeps an unsnapped size from vanishing or turning negative.
    if (snap) g = std::max(scaleStep_, snapped(g, scaleStep_));
    Vec3 v{1};
    if (drag_.axis == 3) v = Vec3{g};
    else v[drag_.axis] = g;
    drag_.value = v;
    col->setSize(drag_.size * v);
    // A radius cannot stretch along one axis, so the largest factor counts. A capsule leaves out
    // y, which goes to its height.
    col->setRadius(drag_.radius * (col->shape() == Shape::Capsule ? std::max(v.x, v.z) : std::max({v.x, v.y, v.z})));
    col->setHeight(drag_.height * v.y);
  }
  if (io.MouseDown[0]) return;
  // Let go: the object as it was, and the change as one step.
  drag_.on = false;
  // Put back before the step is queued: the scale step carries factors, which would otherwise
  // apply to a size already scaled by the preview.
  o->setLocalPosition(drag_.local);
  o->setLocalRotation(eulerDegrees(drag_.euler));
  if (col) {
    col->setSize(drag_.size);
    col->setRadius(drag_.radius);
    col->setHeight(drag_.height);
  }
  const Vec3 v = drag_.value;
  // Moves and turns carry the final value, scaling the factors, and a value back where it began
  // gives no step.
  if (handle_ == Handle::Move && v != drag_.world) steps.push_back({{"move", drag_.id}, {"to", vec3Json(v)}});
  if (handle_ == Handle::Rotate && v != drag_.euler) steps.push_back({{"rotate", drag_.id}, {"to", vec3Json(v)}});
  if (handle_ == Handle::Scale && v != Vec3{1}) steps.push_back({{"scale", drag_.id}, {"by", vec3Json(v)}});
}

}  // namespace mk::viewer
