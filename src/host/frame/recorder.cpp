/*
 * Turns each frame event into one JSON line of the trace and keeps the tallies up to date.
 * record() counts the event first, then, with an output set, writes the frame and times and lets
 * the fill() overload for the event's type add its fields and return its kind. The draw list
 * functions are shared by the trace and lastGui, so both hold the same form. setFrame() has to
 * come before the events of a frame, since its values are stamped on each line.
 */
#include "host/frame/recorder.h"

namespace mk {

namespace {

nlohmann::json colourJson(Color c) { return {c.r, c.g, c.b, c.a}; }
// Indexed by GuiDraw::Kind, so the order must match that enum.
constexpr const char* kDrawKinds[] = {"label", "box", "button", "texture"};

using Line = nlohmann::ordered_json;

// Each kind writes its fields after "ev", in the order a reader meets them, and gives its name.
const char* fill(Line& l, const SceneLoaded& e) {
  l["name"] = e.name;
  l["index"] = e.index;
  return "scene";
}
const char* fill(Line& l, const Activated& e) {
  l["id"] = e.id;
  return "activate";
}
const char* fill(Line& l, const Deactivated& e) {
  l["id"] = e.id;
  return "deactivate";
}
const char* fill(Line& l, const Destroyed& e) {
  l["id"] = e.id;
  return "destroy";
}
const char* fill(Line& l, const Spawned& e) {
  l["id"] = e.id;
  l["of"] = e.of;
  return "spawn";
}
const char* fill(Line& l, const TextChanged& e) {
  l["id"] = e.id;
  l["text"] = e.text;
  return "text";
}
// The fields depend on how the clip was played: a source gives its object's id (empty for none),
// while a point or the pool gives a position. Only pooled sounds carry the blend, pitch and
// distances.
const char* fill(Line& l, const SoundPlayed& e) {
  l["clip"] = e.clip;
  if (e.from == SoundPlayed::From::Source) {
    l["source"] = e.source;
  } else {
    l["at"] = {e.at.x, e.at.y, e.at.z};
  }
  l["volume"] = e.volume;
  if (e.from == SoundPlayed::From::Pool) {
    l["spatialBlend"] = e.spatialBlend;
    l["pitch"] = e.pitch;
    l["minDistance"] = e.minDistance;
    l["maxDistance"] = e.maxDistance;
    l["pooled"] = true;
  }
  return "sound";
}
// Three event types share the kind "anim"; a reader tells them apart by the key "trigger", "bool"
// or "crossFade".
const char* fill(Line& l, const AnimTriggered& e) {
  l["id"] = e.id;
  l["trigger"] = e.trigger;
  return "anim";
}
const char* fill(Line& l, const AnimBoolSet& e) {
  l["id"] = e.id;
  l["bool"] = e.name;
  l["value"] = e.value;
  return "anim";
}
const char* fill(Line& l, const AnimCrossFaded& e) {
  l["id"] = e.id;
  l["crossFade"] = e.clip;
  l["seconds"] = e.seconds;
  return "anim";
}
const char* fill(Line& l, const StoreWritten& e) {
  l["key"] = e.key;
  l["value"] = e.value;
  return "store";
}
const char* fill(Line& l, const Logged& e) {
  l["level"] = kLogLevelNames[e.level];
  l["line"] = e.line;
  return "log";
}
const char* fill(Line& l, const TimeScaleSet& e) {
  l["value"] = e.value;
  return "timeScale";
}
const char* fill(Line& l, const VolumeSet& e) {
  l["value"] = e.value;
  return "volume";
}
const char* fill(Line& l, const GuiDrawn& e) {
  l["draws"] = guiDrawsJson(e.draws);
  return "gui";
}
const char* fill(Line& l, const ButtonChanged& e) {
  l["id"] = e.id;
  l["interactable"] = e.interactable;
  return "button";
}
const char* fill(Line& l, const ImageChanged& e) {
  l["id"] = e.id;
  l["enabled"] = e.enabled;
  return "image";
}
const char* fill(Line& l, const CursorSet& e) {
  l["visible"] = e.visible;
  l["lock"] = kCursorLockNames[e.lock];
  return "cursor";
}
// Puts the details' own keys beside "request" on the line, not nested under a key: details {"a":
// 1} add "a": 1.
void fillRequest(Line& l, const std::string& request, const nlohmann::json& details) {
  l["request"] = request;
  for (auto& [k, v] : details.items()) l[k] = v;
}
const char* fill(Line& l, const AdRequested& e) {
  fillRequest(l, e.request, e.details);
  return "ad";
}
const char* fill(Line& l, const ConsentRequested& e) {
  fillRequest(l, e.request, e.details);
  return "consent";
}
const char* fill(Line& l, const AddressOpened& e) {
  l["address"] = e.address;
  return "open";
}
const char* fill(Line&, const QuitAsked&) { return "quit"; }
const char* fill(Line& l, const UseActed& e) {
  l["hit"] = e.hit;
  return "use";
}
const char* fill(Line& l, const ShotFired& e) {
  l["id"] = e.id;
  l["hit"] = e.hit;
  // Damage is written only together with the enemy that took it, so a shot that hit a wall has
  // "hit" and neither of these.
  if (!e.enemy.empty()) {
    l["enemy"] = e.enemy;
    l["damage"] = e.damage;
  }
  // A weapon without a magazine has -1 here and gets no "left"; an emptied magazine still writes
  // 0.
  if (e.left >= 0) l["left"] = e.left;
  return "shot";
}
const char* fill(Line& l, const GizmosDrawn& e) {
  l["draws"] = gizmoDrawsJson(e.draws);
  return "gizmos";
}
const char* fill(Line& l, const Walked& e) {
  l["id"] = e.id;
  l["position"] = {e.position.x, e.position.y, e.position.z};
  // A line has either "arrived" or "stoppedBy", not both.
  if (e.stoppedBy.empty()) {
    l["arrived"] = true;
  } else {
    l["stoppedBy"] = e.stoppedBy;
  }
  return "walk";
}
const char* fill(Line& l, const ClickIgnored& e) {
  l["id"] = e.id;
  l["ignored"] = true;
  return "click";
}
const char* fill(Line& l, const PlayerHurt& e) {
  l["id"] = e.id;
  // Left out when the event names no cause, so the key's absence means none was given.
  if (!e.by.empty()) l["by"] = e.by;
  l["amount"] = e.amount;
  l["health"] = e.health;
  return "hurt";
}
const char* fill(Line& l, const PlayerDied& e) {
  l["id"] = e.id;
  if (!e.by.empty()) l["by"] = e.by;
  return "die";
}
const char* fill(Line& l, const ExpectFailed& e) {
  l["what"] = e.what;
  l["expected"] = e.expected;
  l["found"] = e.found;
  l["step"] = e.step;
  return "expect";
}

}  // namespace

// Keeps the draws in drawing order; an empty list gives [] and not null, which matches lastGui's
// starting value.
nlohmann::json guiDrawsJson(const std::vector<GuiDraw>& draws) {
  nlohmann::json out = nlohmann::json::array();
  for (const GuiDraw& d : draws) {
    const Rect& r = d.rect;
    nlohmann::json j = {{"kind", kDrawKinds[static_cast<int>(d.kind)]}, {"rect", {r.x, r.y, r.w, r.h}}};
    if (d.tint != Color{}) j["color"] = colourJson(d.tint);  // the default colour is not written
    // A texture's text field holds the picture's name, so it goes under its own key.
    j[d.kind == GuiDraw::Kind::Texture ? "picture" : "text"] = d.text;
    // An unstyled draw has no "style" key, which sets it apart from one styled with default
    // values.
    if (d.styled) j["style"] = {{"fontSize", d.fontSize}, {"alignment", d.alignment}, {"color", colourJson(d.styleColor)}};
    out.push_back(std::move(j));
  }
  return out;
}

nlohmann::json gizmoDrawsJson(const std::vector<GizmoDraw>& draws) {
  nlohmann::json out = nlohmann::json::array();
  for (const GizmoDraw& d : draws)
    out.push_back({{"kind", "wireBox"},
                   {"center", {d.center.x, d.center.y, d.center.z}},
                   {"size", {d.size.x, d.size.y, d.size.z}},
                   {"color", {d.color.r, d.color.g, d.color.b, d.color.a}}});
  return out;
}

void Recorder::record(const FrameEvent& e) {
  // Counted before the output check, so tallies and lastGui advance even when no trace is written.
  add(e);
  if (const auto* gui = std::get_if<GuiDrawn>(&e)) lastGui = guiDrawsJson(gui->draws);
  if (!out_) return;
  // Frame, times and kind first, then the fields, so a line reads left to right.
  Line line;
  line["frame"] = frame_;
  line["time"] = time_;
  line["clock"] = clock_;
  // The ordered JSON keeps keys where they were first inserted, and an assignment evaluates its
  // right side first. Without this line fill() would add its fields before "ev" got its place.
  line["ev"] = nullptr;  // its place; the kind names itself below
  // The visit needs a fill() overload for every type in FrameEvent; a new event type without one
  // does not compile.
  line["ev"] = std::visit([&](const auto& x) { return fill(line, x); }, e);
  *out_ << line.dump() << '\n';
}

}  // namespace mk
