// The expectation kinds of a scenario, one row each.
#include "host/level/fields.h"
#include "host/frame/recorder.h"
#include "host/scenarios/scenario_rows.h"
#include "platform/declare.h"
#include "platform/ui.h"

#include <fmt/format.h>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace mk {

using nlohmann::json;

namespace {

// "id.Class.field" or "Class::field" (a class-wide field).
struct FieldName {
  // When true the field belongs to the class itself, and id stays empty because no object is
  // involved.
  bool classWide;
  std::string id, cls, field;
};
// Looks for "::" first, then splits at the first and the last dot, so whatever lies between them
// is the class: "crate.Box.speed" gives crate, Box and speed, and "crate.a.Box.speed" gives the
// class a.Box. An object id therefore cannot hold a dot. With fewer than two dots, as in
// "crate.speed", there is no result. Empty pieces are not refused here; the lookups in checkFields
// deal with them.
std::optional<FieldName> parseFieldName(const std::string& name) {
  if (const auto sep = name.find("::"); sep != std::string::npos)
    return FieldName{true, {}, name.substr(0, sep), name.substr(sep + 2)};
  const auto first = name.find('.'), last = name.rfind('.');
  if (first == std::string::npos || first == last) return std::nullopt;
  return FieldName{false, name.substr(0, first), name.substr(first + 1, last - first - 1), name.substr(last + 1)};
}

// An object of ids to values, each value of a kind.
template <class Test>
void eachValue(const json& v, const Where& w, Test ok, const char* right) {
  // fail throws, so the loop below runs on an object only and each key in it is an id or name that
  // can go into the error's pointer.
  if (!v.is_object()) w.fail("must be an object");
  for (auto& [id, x] : v.items())
    if (!ok(x)) w.at(id).fail(right);
}

// An empty array passes, since all_of holds for no elements.
void stringArray(const json& v, const Where& w) {
  if (!v.is_array() || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_string(); }))
    w.fail("must be an array of strings");
}
void number(const json& v, const Where& w) {
  if (!v.is_number()) w.fail("must be a number");
}
void booleans(const json& v, const Where& w) {
  eachValue(
      v, w, [](const json& x) { return x.is_boolean(); }, "must be true or false");
}
// The test is on the JSON type, so 2 passes and 2.0, a float, is refused.
void counts(const json& v, const Where& w) {
  eachValue(
      v, w, [](const json& x) { return x.is_number_integer(); }, "must be an integer count");
}
void vectors(const json& v, const Where& w) {
  if (!v.is_object()) w.fail("must be an object");
  for (auto& [id, x] : v.items()) checkVec(x, 3, w.at(id));
}

// An object that is missing counts as not active, so expecting false under "active" holds both for
// an inactive object and for one that is not in the world. "exists" looks only at whether the id
// is found, active or not.
void activeOrExists(RunInProgress& p, const Step& s, const json& v, bool exists) {
  for (auto& [id, want] : v.items()) {
    SceneObject* o = p.world.findById(id);
    p.compare(s, fmt::format("{}.{}", exists ? "exists" : "active", id), want, exists ? o != nullptr : (o && o->active()));
  }
}

// A name that was never counted is taken as 0, so an expected 0 states that something did not
// happen, and a misspelled name with 0 holds as well.
void tally(RunInProgress& p, const Step& s, const json& v, const char* kind,
           const std::map<std::string, int, std::less<>>& counted) {
  for (auto& [name, want] : v.items()) {
    auto it = counted.find(name);
    p.compare(s, std::string(kind) + "." + name, want, it == counted.end() ? 0 : it->second);
  }
}

// A world placement, within 1e-3 units or 0.1 degrees.
void placement(RunInProgress& p, const Step& s, const json& v, bool position) {
  const std::string kind = position ? "position" : "euler";
  for (auto& [id, want] : v.items()) {
    SceneObject* o = p.world.findById(id);
    if (!o) {
      // A missing object is one failure of the step; the loop goes on so that the other ids are
      // still compared.
      p.failure(s, kind + "." + id, want.dump(), "<no such object>");
      continue;
    }
    if (position) {
      const Vec3 at = o->position();
      // The tolerance is on the straight distance, not on each axis: 0.0008 off in both x and y is
      // about 0.00113 away and fails.
      if (glm::length(at - vec(want)) > 1e-3f) p.failure(s, "position." + id, want.dump(), json{at.x, at.y, at.z}.dump());
      continue;
    }
    // Rotations are compared rather than the three angles, because different angles can give one
    // rotation: x 370 is the same as x 10.
    const Quat q = eulerDegrees(vec(want));
    // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
    // push the product just above 1, where acos gives NaN; NaN > 0.1 is false, so without the min
    // such a comparison would pass unseen.
    const float dot = std::min(1.0f, std::abs(glm::dot(q, o->localRotation())));
    // The product is the cosine of half the angle between the two, so it is doubled: 0.7071 gives
    // 45 and then 90 degrees.
    const float angle = glm::degrees(2 * std::acos(dot));
    if (angle > 0.1f) {
      // These angles serve the message only; the verdict is already made.
      const Vec3 e = glm::degrees(glm::eulerAngles(o->localRotation()));
      p.failure(s, "euler." + id, want.dump(),
                fmt::format("a rotation {:.2f} degrees away (x {:.2f}, y {:.2f}, z {:.2f})", angle, e.x, e.y, e.z));
    }
  }
}

void fieldValues(RunInProgress& p, const Step& s, const json& v) {
  for (auto& [name, want] : v.items()) {
    const std::string what = "field." + name;
    const FieldName n = *parseFieldName(name);  // checked when the scenario was read
    // checkFields has refused unknown classes and fields at reading, which is why the lookups here
    // and below are dereferenced without a test. Skipping that check would make them null
    // dereferences.
    const ClassInfo& info = *Registry::instance().find(n.cls);
    json found;
    if (n.classWide) {
      found = fieldValue(*info.staticField(n.field));
    } else {
      SceneObject* o = p.world.findById(n.id);
      // The class name must match exactly, so a component of a derived class with another name is
      // not found. Of several components with the name, the last one is read.
      Component* c = nullptr;
      if (o)
        for (auto& x : o->components())
          if (x->classInfo().name == n.cls) c = x.get();
      if (!c) {
        p.failure(s, what, want.dump(), o ? "<no " + n.cls + " component>" : "<no such object>");
        continue;
      }
      const FieldInfo* f = info.field(n.field);
      found = fieldValue(*f, f->address(*c));
    }
    if (!fieldMatches(want, found, 1e-4)) p.failure(s, what, want.dump(), found.dump());
  }
}

// Names are checked against the class registry alone. Whether the object exists or carries the
// component is known only when the run gets there, so fieldValues reports that as a failure.
void checkFields(const json& v, const Where& w) {
  if (!v.is_object()) w.fail("must be an object");
  for (auto& [name, x] : v.items()) {
    const auto n = parseFieldName(name);
    const Where at = w.at(name);
    if (!n) at.fail("a field is named \"id.Class.field\" or \"Class::field\"");
    const ClassInfo* info = Registry::instance().find(n->cls);
    if (!info) at.fail(fmt::format("unknown component type '{}'", n->cls));
    // The spelling decides where to look: "Box::total" must be a static field and
    // "crate.Box.total" an ordinary one.
    if (n->classWide ? !info->staticField(n->field) : !info->field(n->field))
      at.fail(fmt::format("{} declares no {}field '{}'", n->cls, n->classWide ? "class-wide " : "", n->field));
  }
}

// Lines of the log in this order, others between them allowed.
void logLines(RunInProgress& p, const Step& s, const json& v) {
  const auto& lines = p.seen.logLines;
  // The place reached in the log only moves forward. With the log a, b, a, the expectation b, a
  // holds, while b, b fails because no second b follows the first.
  std::size_t at = 0;
  for (auto& line : v) {
    while (at < lines.size() && lines[at] != line.get<std::string>()) ++at;
    // Only the first line not found is reported: the search has used up the log, so nothing could
    // match after it.
    if (at == lines.size()) return p.failure(s, "log", line.dump() + " (after the lines before it)", json(lines).dump());
    ++at;
  }
}

// [{"kind": "wireBox", "center": [x, y, z], "size": [x, y, z], "color": [r, g, b, a]}]
void gizmoDraws(const json& v, const Where& w) {
  if (!v.is_array()) w.fail("must be an array of gizmo draws");
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Where at = w.at(std::to_string(i));
    const json& d = v[i];
    if (!d.is_object())
      at.fail(R"(a gizmo draw is {"kind": "wireBox", "center": [x, y, z], "size": [x, y, z], "color": [r, g, b, a]})");
    // Keys that are present are checked before missing ones are looked for, so a misspelled
    // "centre" is reported as unknown and not as a missing "center".
    for (auto& [k, x] : d.items()) {
      if (k == "kind") {
        if (x != "wireBox") at.at(k).fail("the only kind is \"wireBox\"");
      } else if (k == "center" || k == "size") {
        checkVec(x, 3, at.at(k));
      } else if (k == "color") {
        checkVec(x, 4, at.at(k));
      } else {
        at.at(k).fail(fmt::format("unknown gizmo key '{}' (kind, center, size or color)", k));
      }
    }
    // All four keys are required; a draw cannot be described in part.
    for (const char* k : {"kind", "center", "size", "color"})
      if (!d.contains(k)) at.fail(fmt::format("a gizmo draw needs \"{}\"", k));
  }
}

// clang-format off
const std::vector<ExpectRow> kExpectations = {
  {"active", booleans, [](RunInProgress& p, const Step& s, const json& v) { activeOrExists(p, s, v, false); }},
  {"exists", booleans, [](RunInProgress& p, const Step& s, const json& v) { activeOrExists(p, s, v, true); }},
  {"text", [](const json& v, const Where& w) { eachValue(v, w, [](const json& x) { return x.is_string(); }, "must be a string"); },
   [](RunInProgress& p, const Step& s, const json& v) {
     for (auto& [id, want] : v.items()) {
       SceneObject* o = p.world.findById(id);
       Text* t = o ? o->get<Text>() : nullptr;
       // A missing object or component is compared as a marker string, so the report shows the
       // reason as the value found.
       p.compare(s, "text." + id, want, t ? json(t->text()) : json(o ? "<no Text component>" : "<no such object>"));
     }
   }},
  {"store",
   [](const json& v, const Where& w) {
     eachValue(v, w, [](const json& x) { return x.is_number_integer() || x.is_null(); }, "must be an integer or null (absent)");
   },
   [](RunInProgress& p, const Step& s, const json& v) {
     // An absent key reads as null, which keeps it apart from a stored 0.
     for (auto& [key, want] : v.items())
       p.compare(s, "store." + key, want, p.store.has(key) ? json(p.store.getInt(key)) : json(nullptr));
   }},
  {"scene", [](const json& v, const Where& w) { if (!v.is_string()) w.fail("must be a scene name"); },
   [](RunInProgress& p, const Step& s, const json& v) { p.compare(s, "scene", v, p.world.activeSceneName()); }},
  {"timeScale", number,
   [](RunInProgress& p, const Step& s, const json& v) {
     if (!near(v, p.world.timeScale(), 1e-6)) p.failure(s, "timeScale", v.dump(), json(p.world.timeScale()).dump());
   }},
  {"volume", number,
   [](RunInProgress& p, const Step& s, const json& v) {
     if (!near(v, p.world.volume(), 1e-6)) p.failure(s, "volume", v.dump(), json(p.world.volume()).dump());
   }},
  {"position", vectors, [](RunInProgress& p, const Step& s, const json& v) { placement(p, s, v, true); }},
  {"euler", vectors, [](RunInProgress& p, const Step& s, const json& v) { placement(p, s, v, false); }},
  {"field", checkFields, fieldValues},
  {"log", stringArray, logLines},
  {"logCount", counts,
   [](RunInProgress& p, const Step& s, const json& v) {
     // One pass over the log for all the lines asked about.
     std::unordered_map<std::string_view, std::ptrdiff_t> counts;
     // The views point at the keys of v, which outlives the map. Entering every line at 0 first
     // lets a line never logged compare as 0, and lets the last loop use at without a miss.
     for (auto& [line, want] : v.items()) counts.emplace(line, 0);
     for (const std::string& line : p.seen.logLines)
       if (auto it = counts.find(line); it != counts.end()) ++it->second;
     for (auto& [line, want] : v.items()) p.compare(s, "logCount." + line, want, counts.at(line));
   }},
  {"sounds", counts, [](RunInProgress& p, const Step& s, const json& v) { tally(p, s, v, "sounds", p.seen.sounds); }},
  {"gui", stringArray,
   [](RunInProgress& p, const Step& s, const json& v) {
     // Textures and empty texts are left out before the comparison, and the rest is compared as
     // one list in drawing order, unlike "log", which allows other lines between.
     json texts = json::array();
     for (const GuiDraw& d : p.world.lastGuiPass())
       if (d.kind != GuiDraw::Kind::Texture && !d.text.empty()) texts.push_back(d.text);
     p.compare(s, "gui", v, texts);
   }},
  {"ads", counts, [](RunInProgress& p, const Step& s, const json& v) { tally(p, s, v, "ads", p.seen.ads); }},
  {"gizmos", gizmoDraws,
   [](RunInProgress& p, const Step& s, const json& v) {
     const json drawn = gizmoDrawsJson(p.world.gizmos());
     if (!fieldMatches(v, drawn, 1e-4)) p.failure(s, "gizmos", v.dump(), drawn.dump());
   }},
  {"opened", stringArray, [](RunInProgress& p, const Step& s, const json& v) { p.compare(s, "opened", v, p.seen.opened); }},
  {"quit", [](const json& v, const Where& w) { if (!v.is_boolean()) w.fail("must be true or false"); },
   [](RunInProgress& p, const Step& s, const json& v) { p.compare(s, "quit", v, p.seen.quit); }},
};
// clang-format on

}  // namespace

// The table is constant and lives as long as the program, so the row pointers that expectRow
// returns stay valid.
const std::vector<ExpectRow>& expectRows() { return kExpectations; }

}  // namespace mk
