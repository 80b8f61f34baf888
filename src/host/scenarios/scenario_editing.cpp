// The editor's step actions: what the level author does in the viewer's edit mode, as steps that a
// scenario gives and a recorded editing session replays. Each goes through the run's Editor.
#include "host/scenarios/scenario_rows.h"
#include "platform/declare.h"

#include <fmt/format.h>

namespace mk {

using nlohmann::json;

// Turns a refused edit into a report instead of letting the exception end the run: the editor and
// the world's log hear of it for live and scripted steps alike.
void editRefused(RunInProgress& p, const Step& s, const EditRefused& e) {
  p.editor->refused(e.what());
  p.world.log(LogLevel::Warning, fmt::format("edit refused: {}", e.what()));
  // What the viewer's own controls asked for is shown there; a scenario's step is a test.
  if (s.pointer != "/live") p.failure(s, s.action, "the change to be made", e.what());
}

namespace {

using V = json::value_t;
constexpr bool kNamesObject = true;  // the step's value is an object's id
// Sets the flag by which firstFileWrite finds a scenario that saves level files.
constexpr bool kWritesFiles = true;

// Runs one editor call; a refusal fails the step.
template <class F>
void edit(RunInProgress& p, const Step& s, F&& f) {
  // Only EditRefused is caught; any other exception, such as a JSON type error while f reads the
  // step's data, passes on to the caller.
  try {
    f(*p.editor);
  } catch (const EditRefused& e) {
    editRefused(p, s, e);
  }
}

void needString(const json& s, const char* key, const Where& w) {
  // The order matters: operator[] on a const json must not be given a missing key, and
  // get<std::string>() throws on a value of another type.
  if (!s.contains(key) || !s[key].is_string() || s[key].get<std::string>().empty())
    w.at(key).fail(fmt::format("needs \"{}\": a non-empty string", key));
}

void needTrue(const json& s, const Where& w) {
  // Looks at every key but "at", so a further key allowed on such a row would have to be true as
  // well. The number 1 does not equal a JSON true and is refused.
  for (auto& [k, v] : s.items())
    if (k != "at" && v != true) w.at(k).fail("must be true");
}

// "id.key" or "id.Class.field".
void checkFieldName(const json& s, const Where& w) {
  const std::string n = s["setField"];
  // The first dot ends the id, so an id that itself holds a dot cannot be named here. "door", ".x"
  // and "door." are all refused.
  const auto dot = n.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == n.size())
    w.at("setField").fail("names \"id.key\" (an object key) or \"id.Class.field\"");
  // Only presence is checked, so a null value passes; whether it suits the field is left to the
  // editor.
  if (!s.contains("value")) w.at("value").fail("needs \"value\": as level data gives it");
}

Vec3 factors(const json& by) {
  // Anything but a number is taken for the three-element array that the "scale" row's check let
  // through.
  if (by.is_number()) return Vec3{by.get<float>()};
  return vec(by);
}

// clang-format off
const std::vector<ActionRow> kEditing = {
  {"editMode", V::boolean, {}, nullptr,
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.setEditing(s.data["editMode"].get<bool>()); }); }},
  {"select", V::string, {}, nullptr,
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.select(s.data["select"]); }); }, false, kNamesObject},
  {"rotate", V::string, {"to"},
   [](const json& s, const Where& w) {
     if (!s.contains("to")) w.at("to").fail("needs \"to\": [x, y, z] Euler degrees");
     checkVec(s["to"], 3, w.at("to"));
   },
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.rotate(s.data["rotate"], vec(s.data["to"])); }); }, false, kNamesObject},
  {"scale", V::string, {"by"},
   [](const json& s, const Where& w) {
     if (!s.contains("by")) w.at("by").fail("needs \"by\": a factor, or [x, y, z] factors");
     // A JSON number may be too large for the float that factors() reads: 1e39 is a valid double
     // but beyond a float's range.
     if (!s["by"].is_number()) checkVec(s["by"], 3, w.at("by"));
     else if (!fitsFloat(s["by"])) w.at("by").fail("must be a number within a float's range");
   },
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.scale(s.data["scale"], factors(s.data["by"])); }); }, false, kNamesObject},
  {"setField", V::string, {"value"}, checkFieldName,
   [](RunInProgress& p, const Step& s) {
     const std::string n = s.data["setField"];
     // Splits as checkFieldName did, which made sure a dot is there: "door.Light.color" gives the
     // id "door" and the field "Light.color".
     const auto dot = n.find('.');
     edit(p, s, [&](Editor& e) { e.setField(n.substr(0, dot), n.substr(dot + 1), s.data["value"]); });
   }},
  {"add", V::object, {"parent"},
   [](const json& s, const Where& w) {
     needString(s["add"], "id", w.at("add"));
     // An empty parent is refused here, so the "" that the action passes on can only mean that
     // none was given.
     if (s.contains("parent")) needString(s, "parent", w);
   },
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.add(s.data["add"], s.data.value("parent", "")); }); }},
  {"duplicate", V::string, {"as"}, [](const json& s, const Where& w) { needString(s, "as", w); },
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.duplicate(s.data["duplicate"], s.data["as"]); }); }, false, kNamesObject},
  {"remove", V::string, {}, nullptr,
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.remove(s.data["remove"]); }); }, false, kNamesObject},
  {"addComponent", V::string, {"type"},
   [](const json& s, const Where& w) {
     needString(s, "type", w);
     // An unregistered type is refused by this check, before the editor is asked;
     // "removeComponent" checks only that a type is named.
     if (!Registry::instance().find(s["type"].get<std::string>()))
       w.at("type").fail(fmt::format("unknown component type '{}'", s["type"].get<std::string>()));
   },
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.addComponent(s.data["addComponent"], s.data["type"]); }); }, false, kNamesObject},
  {"removeComponent", V::string, {"type"}, [](const json& s, const Where& w) { needString(s, "type", w); },
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.removeComponent(s.data["removeComponent"], s.data["type"]); }); }, false, kNamesObject},
  {"undo", V::boolean, {}, [](const json& s, const Where& w) { needTrue(s, w); },
   [](RunInProgress& p, const Step& s) {
     edit(p, s, [&](Editor& e) {
       // Thrown inside edit(), so an undo with nothing behind it fails the step like any other
       // refusal instead of passing unnoticed.
       if (!e.undo()) throw EditRefused("nothing to undo");
     });
   }},
  {"redo", V::boolean, {}, [](const json& s, const Where& w) { needTrue(s, w); },
   [](RunInProgress& p, const Step& s) {
     edit(p, s, [&](Editor& e) {
       if (!e.redo()) throw EditRefused("nothing to redo");
     });
   }},
  {"save", V::boolean, {}, [](const json& s, const Where& w) { needTrue(s, w); },
   [](RunInProgress& p, const Step& s) { edit(p, s, [&](Editor& e) { e.save(); }); }, false, false, kWritesFiles},
};
// clang-format on

}  // namespace

// The table is filled during static initialization, so another file's static initializer must not
// count on it being ready.
const std::vector<ActionRow>& editorActionRows() { return kEditing; }

}  // namespace mk
