// The schema of level data and scenarios, built piece by piece: each class's fields by their entry
// in the codec table, scene objects and their own keys, a scenario's steps and expectations by the
// runner's tables, the game file's keys, and one document per kind of file.
//
// Index of this file:
//   1. Scenes: fields, classes, components, objects, colliders, value types
//   2. Scenarios: the runner's tables give the names; what each value is comes from here.
//   3. The game file
//   4. One schema per kind of file
#include "host/reference/schema.h"

#include "host/level/fields.h"
#include "host/level/object_keys.h"
#include "host/frame/input.h"
#include "host/scenarios/scenario_rows.h"
#include "platform/animation.h"
#include "platform/declare.h"
#include "platform/settings.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <climits>
#include <map>

namespace mk {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Scenes: fields, classes, components, objects, colliders, value types

namespace {

// The name must be one that levelDataSchema puts under $defs, or the reference leads nowhere:
// "run" gives "#/$defs/run".
Json defRef(const std::string& def) { return {{"$ref", "#/$defs/" + def}}; }
// Equal bounds make the length exact: with n = 3, both two and four numbers are refused.
Json numbers(std::size_t n, const char* what) {
  return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}, {"description", what}};
}

// What a field's line says, with its unit and what leaving it empty means.
std::string describe(const FieldInfo& f) {
  // Doc, unit and empty meaning follow in that order, with a blank only where something stands
  // before. The doc "How fast it turns." with the unit "degrees" gives "How fast it turns.
  // (degrees)". The result is empty when the field has none of the three, and callers test for
  // that.
  std::string s = f.doc;
  if (!f.unit.empty()) s += fmt::format("{}({})", s.empty() ? "" : " ", f.unit);
  if (f.ifEmpty != Empty::Unsaid) s += fmt::format("{}Left empty: {}.", s.empty() ? "" : " ", f.ifEmptyDoc);
  return s;
}

// A field's value as level data gives it, by the kind of its entry in the codec table.
Json valueSchema(const FieldInfo& f) {
  // Lists and records come back here for their elements and fields, so nested values are described
  // to any depth. Types with a definition of their own are referred to, not repeated.
  switch (f.type->kind) {
    // The bounds are those of a C++ int, so a number that would not fit is refused by the schema.
    case FieldKind::Integer: return {{"type", "integer"}, {"minimum", INT_MIN}, {"maximum", INT_MAX}};
    case FieldKind::Number: return {{"type", "number"}};
    case FieldKind::Boolean: return {{"type", "boolean"}};
    case FieldKind::String: return {{"type", "string"}};
    case FieldKind::Sound: return defRef("sound");
    case FieldKind::Picture: return defRef("picture");
    case FieldKind::Colour: return defRef("colour");
    case FieldKind::TextStyle: return defRef("textStyle");
    case FieldKind::Vector: return defRef("vector");
    case FieldKind::Object: return defRef("objectId");
    case FieldKind::Component:
      // A class the registry knows is named in the description, which classSchema then joins to
      // the field's own text. For an unknown one the general object id has to do; either way the
      // value is a string or null.
      if (const ClassInfo* c = Registry::instance().find(f.refType))
        return {{"type", Json::array({"string", "null"})},
                {"description", fmt::format("the id of an object with a {} component", c->name)}};
      return defRef("objectId");
    case FieldKind::EventHook: return defRef("eventHook");
    case FieldKind::Enumeration: return {{"enum", f.enumNames}};
    case FieldKind::AnimatorEvents: return defRef("animatorEvents");
    // The element describes what the list holds, so a list field must have one set.
    case FieldKind::List: return {{"type", "array"}, {"items", valueSchema(*f.element)}};
    case FieldKind::Record: {
      Json props = Json::object();
      for (auto& rf : f.record->fields) {
        Json p = valueSchema(rf);
        // A field's own text replaces the description valueSchema gave, whereas classSchema keeps
        // both. With nothing to say, the one from valueSchema stays.
        if (const std::string d = describe(rf); !d.empty()) p["description"] = d;
        props[rf.name] = std::move(p);
      }
      // Closed to other keys, so a misspelt field of a record is refused.
      return {{"type", "object"}, {"properties", std::move(props)}, {"additionalProperties", false}};
    }
  }
  return Json::object();  // not reached: every kind is handled above
}

// Types and texts come from the ClassInfo, defaults from its described form, and the two lists are
// walked side by side. That needs describeClass to list the fields in the same order, private ones
// included.
Json classSchema(const ClassInfo& info) {
  const Json described = describeClass(info);
  Json props = Json::object();
  // The object is closed to other keys below, so the component's own "type" has to be listed or no
  // component would pass.
  props["type"] = {{"const", info.name}};
  std::size_t i = 0;
  for (auto& f : info.fields) {
    // The index moves on before private fields are skipped. Moved below the skip, it would give
    // every field after a private one the default of the field before it in the list.
    const Json& d = described["fields"][i++];
    if (f.visibility == Visibility::Private) continue;  // level data cannot set it
    Json p = valueSchema(f);
    std::string text = describe(f);
    // One format, not a sum of strings: gcc 12's release build warns falsely on the sum.
    if (p.contains("description")) text += fmt::format("{}({})", text.empty() ? "" : " ", p["description"].get<std::string>());
    if (!text.empty()) p["description"] = text;
    // The described field is const, so a missing default is not filled in by the lookup; a field
    // that gets here must have one.
    p["default"] = d["default"];
    props[f.name] = std::move(p);
  }
  Json s{{"title", info.name}};
  if (!info.about.empty()) s["description"] = info.about;
  s["properties"] = std::move(props);
  s["additionalProperties"] = false;
  return s;
}

// The enum refuses unknown types, and the branches then pick the class's own schema. Both are
// needed: an "if" that does not match lets the component pass, so the branches alone would accept
// any unknown type.
Json componentSchema() {
  Json names = Json::array();
  Json branches = Json::array();
  for (auto& [name, info] : Registry::instance().all()) {
    // levelDataSchema leaves out the same classes when it writes the "class." definitions; the two
    // tests must agree, or a branch would refer to a definition that is not there.
    if (info->family.empty()) continue;  // a probe of a test's own
    names.push_back(name);
    // "required" belongs in the condition: "properties" says nothing about an absent key, so
    // without it a component with no type would match every branch and be held to all the classes
    // at once.
    branches.push_back(
        {{"if", {{"properties", {{"type", {{"const", name}}}}}, {"required", {"type"}}}}, {"then", defRef("class." + name)}});
  }
  return {{"type", "object"},
          {"description", "A component: its \"type\" and its configured fields under their own names (missionkit classes TYPE)."},
          {"required", {"type"}},
          {"properties", {{"type", {{"enum", names}, {"description", "the component's class"}}}}},
          {"allOf", branches}};
}

// An object: every own key as its row of the object key table says.
Json objectSchema() {
  // The key table makes the schema for each key, so a key added there appears here without a
  // change. Only "id" must be given.
  Json props = Json::object();
  for (const ObjectKey& k : objectKeys()) props[std::string(k.name)] = k.schema();
  return {{"type", "object"}, {"required", {"id"}}, {"properties", std::move(props)}, {"additionalProperties", false}};
}

Json colliderSchema() {
  // One alternative for each shape, asking only that its key is present. Under "oneOf" a collider
  // with a box and a sphere matches two and one with no shape matches none, so both are refused.
  Json shape = Json::array();
  for (const char* k : {"box", "sphere", "capsule"}) shape.push_back({{"required", {k}}});
  return {{"type", "object"},
          {"description", "exactly one shape: box, sphere or capsule"},
          {"properties",
           {{"box", numbers(3, "size [x, y, z]")},
            {"sphere", {{"type", "number"}, {"description", "radius"}}},
            {"capsule",
             {{"type", "object"},
              {"required", {"radius", "height"}},
              {"properties",
               {{"radius", {{"type", "number"}}}, {"height", {{"type", "number"}, {"description", "end to end, along y"}}}}},
              {"additionalProperties", false}}},
            {"center", numbers(3, "offset from the object [x, y, z]")},
            {"trigger",
             {{"type", "boolean"},
              {"default", false},
              {"description", "a trigger volume: reports enter, stay and leave, blocks nothing"}}},
            {"enabled", {{"type", "boolean"}, {"default", true}}}}},
          {"oneOf", shape},
          {"additionalProperties", false}};
}

// Every "Class.Operation" the declarations offer to event hooks and scenario calls.
Json operationNames() {
  // Names are built as event hooks write them, class first: the operation "Open" of a class "Door"
  // gives "Door.Open". Classes without a family are left out here as they are from the component
  // types.
  Json names = Json::array();
  for (auto& [name, info] : Registry::instance().all())
    if (!info->family.empty())
      for (const OpInfo& op : info->ops) names.push_back(name + "." + op.name);
  return names;
}

// The value types of the codec table that more than one field uses.
void valueDefs(Json& defs) {
  // null is a value of its own here, so "no object" can be written out and need not be an empty
  // string.
  defs["objectId"] = {{"type", Json::array({"string", "null"})}, {"description", "an object's id, or null for none"}};
  defs["sound"] = {{"type", Json::array({"string", "null"})},
                   {"description", "a sound's asset name (a WAV in the game's assets/)"}};
  defs["picture"] = {{"type", Json::array({"string", "null"})}, {"description", "a picture's asset name"}};
  // Alpha may be left out, so [1, 0, 0] passes as well as [1, 0, 0, 1]. The schema checks the
  // count and that they are numbers; the range stands in the description alone.
  defs["colour"] = {{"type", "array"},
                    {"items", {{"type", "number"}}},
                    {"minItems", 3},
                    {"maxItems", 4},
                    {"description", "[r, g, b, a], each 0 to 1"}};
  defs["vector"] = numbers(3, "[x, y, z]");
  defs["textStyle"] = {{"type", "object"},
                       {"properties",
                        {{"fontSize", {{"type", "integer"}}},
                         {"color", defRef("colour")},
                         {"alignment", {{"type", "string"}, {"description", "e.g. \"MiddleCenter\", \"UpperLeft\""}}},
                         {"fontStyle", {{"type", "string"}}},
                         {"font", {{"type", "string"}}},
                         {"background", {{"type", "string"}, {"description", "a picture's asset name"}}}}},
                       {"additionalProperties", false}};
  // Built once and copied into both hook types below, so they accept the same operations.
  const Json call = {{"enum", operationNames()},
                     {"description", "\"Class.Operation\": an operation a class declares (missionkit classes lists them)"}};
  // A listener has to name its target, as a field's hook has no object to fall back on in this
  // schema; "arg" may be a plain value but not a list or an object.
  defs["eventHook"] = {{"type", "array"},
                       {"description", "listeners called in order, without arguments unless \"arg\" is given"},
                       {"items",
                        {{"type", "object"},
                         {"required", {"target", "call"}},
                         {"properties",
                          {{"target", {{"type", "string"}, {"description", "the id of the object whose component is called"}}},
                           {"call", call},
                           {"arg", {{"type", Json::array({"string", "number", "boolean", "null"})}}}}},
                         {"additionalProperties", false}}}};
  // Here "target" and "after" may be left out; only the trigger and the call are required. An
  // empty trigger name is refused, and so is a negative delay.
  defs["animatorEvents"] = {
      {"type", "array"},
      {"items",
       {{"type", "object"},
        {"required", {"trigger", "call"}},
        {"properties",
         {{"trigger", {{"type", "string"}, {"minLength", 1}, {"description", "the trigger parameter that starts it"}}},
          {"after", {{"type", "number"}, {"minimum", 0}, {"description", "seconds of scaled time"}}},
          {"target", {{"type", Json::array({"string", "null"})}, {"description", "default: the animator's own object"}}},
          {"call", call}}},
        {"additionalProperties", false}}}};
}

// ---------------------------------------------------------------------------------------------
// Scenarios: the runner's tables give the names; what each value is comes from here.

Json kindSchema(nlohmann::json::value_t v) {
  using V = nlohmann::json::value_t;
  // The fallback for an action that actionValues does not describe: only the kind of value from
  // the runner's row is known. Integer, unsigned and floating kinds all end in the default and
  // become "number".
  switch (v) {
    case V::string: return {{"type", "string"}};
    case V::boolean: return {{"type", "boolean"}};
    case V::array: return {{"type", "array"}};
    case V::object: return {{"type", "object"}};
    default: return {{"type", "number"}};
  }
}

// A step action's value and what it does, by name.
const std::map<std::string, Json>& actionValues() {
  // Built on the first call and kept until the program ends, so references into the map stay good.
  // An action missing here still gets a schema, from its row's kind of value.
  static const std::map<std::string, Json> m = [] {
    Json inputs = Json::array();
    // hold, release and press share this list, so a new input name is accepted by all three.
    for (auto n : kInputNames) inputs.push_back(std::string(n));
    std::map<std::string, Json> v;
    v["hold"] = {{"enum", inputs}, {"description", "keeps a button down until \"release\""}};
    v["release"] = {{"enum", inputs}, {"description", "lets a held button go"}};
    v["press"] = {{"enum", inputs}, {"description", "puts a button or key down for one frame"}};
    v["move"] = {{"type", "string"}, {"description", "places the object with this id at \"to\" at once"}};
    v["walk"] = {{"type", "string"},
                 {"description", "walks the object to \"to\" at \"speed\" units a second, stopped by walls and closed doors"}};
    v["look"] = {{"type", "string"}, {"description", "turns the object's forward axis toward \"toward\""}};
    // The only value accepted is true: such a step has nothing to choose, and writing false is
    // refused.
    v["use"] = {{"const", true},
                {"description",
                 "a press of \"Use\" (older files' word for it): the use action takes a \"Usable\" item in front of the view"}};
    v["damage"] = {{"type", "string"}, {"description", "hurts the enemy with this id by \"amount\" hit points"}};
    v["click"] = {{"type", "string"}, {"description", "clicks the last drawn GUI button with this text"}};
    v["clickAt"] = numbers(2, "clicks the screen point [x, y]");
    v["clickUI"] = {{"type", "string"}, {"description", "clicks the retained UI button on the object with this id"}};
    v["call"] = {{"type", "string"}, {"description", "calls \"operation\" (\"Class.Operation\") on the object with this id"}};
    v["activate"] = {{"type", "string"}, {"description", "activates the object with this id"}};
    v["deactivate"] = {{"type", "string"}, {"description", "deactivates the object with this id"}};
    v["acceptConsent"] = {{"const", true}, {"description", "accepts the open consent dialog"}};
    v["adReady"] = {{"type", "string"},
                    {"description", "makes the advertisement placement ready (or not, with \"ready\": false)"}};
    v["adFinish"] = {{"type", "string"}, {"description", "ends the advertisement being shown in this placement with \"result\""}};
    // The step's value is the same set of expectations that expectSchema describes.
    v["expect"] = defRef("expect");
    return v;
  }();
  return m;
}

// The other keys of a step, by name.
const std::map<std::string, Json>& extraValues() {
  // Keyed by name alone, so a key that several actions take has one schema for all of them, and
  // its description must suit each: "to" is a point for move and walk but angles for rotate.
  static const std::map<std::string, Json> m = [] {
    std::map<std::string, Json> v;
    v["to"] = numbers(3, "[x, y, z] (rotate: Euler degrees)");
    v["toward"] = numbers(3, "the point [x, y, z] to look at");
    v["speed"] = {{"type", "number"}, {"exclusiveMinimum", 0}, {"description", "units per real second"}};
    v["amount"] = {{"type", "number"}, {"description", "hit points"}};
    // The operations are read from the registry when this map is first built; a class registered
    // later would be missing from this list, while the hooks' list is made anew for each schema.
    v["operation"] = {{"enum", operationNames()}, {"description", "\"Class.Operation\""}};
    v["arg"] = {{"type", Json::array({"string", "number", "boolean", "null"})}, {"description", "the operation's argument"}};
    v["ready"] = {{"type", "boolean"}, {"default", true}};
    v["result"] = {{"enum", kShowResultNames.list()}};
    // A description without a type accepts any value, since what fits depends on the field being
    // set.
    v["value"] = {{"description", "the value as level data gives it"}};
    v["parent"] = {{"type", "string"}, {"description", "the id of the new object's parent"}};
    v["as"] = {{"type", "string"}, {"description", "the copy's id"}};
    v["type"] = {{"type", "string"}, {"description", "a component type"}};
    // A value is never both a number and an array, so "oneOf" always finds at most one match: 2
    // and [1, 2, 1] pass, [1, 2] does not.
    v["by"] = {{"oneOf", {{{"type", "number"}}, numbers(3, "[x, y, z] factors")}},
               {"description", "a factor, or [x, y, z] factors"}};
    return v;
  }();
  return m;
}

// An expectation's value, by kind.
const std::map<std::string, Json>& expectValues() {
  static const std::map<std::string, Json> m = [] {
    // For expectations that map names to values: any key is allowed, and whatever stands under it
    // must fit the given schema.
    auto of = [](Json value, const char* what) {
      return Json{{"type", "object"}, {"additionalProperties", std::move(value)}, {"description", what}};
    };
    // A pattern to copy. The entries below each take their own copy before adding a description,
    // so the text for "log" does not turn up under "gui".
    const Json strings = {{"type", "array"}, {"items", {{"type", "string"}}}};
    const Json count = {{"type", "integer"}, {"minimum", 0}};
    std::map<std::string, Json> v;
    v["active"] = of({{"type", "boolean"}}, "{id: bool}: active in the hierarchy");
    v["exists"] = of({{"type", "boolean"}}, "{id: bool}: the object is in the scene");
    v["text"] = of({{"type", "string"}}, "{id: text}: the UI text on that object");
    // null has to be allowed beside integers, as it is how a scenario says that a key must be
    // absent.
    v["store"] = of({{"type", Json::array({"integer", "null"})}}, "{key: value}: a stored value, null for absent");
    v["scene"] = {{"type", "string"}, {"description", "the active scene's name"}};
    v["timeScale"] = {{"type", "number"}};
    v["volume"] = {{"type", "number"}, {"description", "the master volume"}};
    v["position"] = of(numbers(3, "[x, y, z]"), "{id: [x, y, z]}: world position, within 1e-3");
    v["euler"] = of(numbers(3, "[x, y, z]"), "{id: [x, y, z]}: local rotation within 0.1 degrees");
    v["field"] = {{"type", "object"}, {"description", "{\"id.Class.field\" or \"Class::classField\": value}"}};
    v["log"] = strings;
    v["log"]["description"] = "lines that appeared so far, in order";
    v["logCount"] = of(count, "{line: n}: how often a log line appeared");
    v["sounds"] = of(count, "{clip: n}: plays so far");
    v["gui"] = strings;
    v["gui"]["description"] = "the texts drawn in the frame's last GUI pass, in order";
    v["ads"] = of(count, "{request: n}: advertising requests so far");
    v["gizmos"] = {{"type", "array"}, {"description", "the last frame's gizmo draws"}};
    v["opened"] = strings;
    v["opened"]["description"] = "the addresses opened so far";
    v["quit"] = {{"type", "boolean"}};
    return v;
  }();
  return m;
}

// Returns a reference, either into the map or to a static empty schema, so the map passed in must
// outlive its use; the maps above are static. The empty schema accepts anything, and stepSchema
// also takes it as the sign that a name has no entry.
const Json& orAnything(const std::map<std::string, Json>& m, const std::string& name) {
  static const Json anything = Json::object();
  auto it = m.find(name);
  return it == m.end() ? anything : it->second;
}

// One closed branch for each action in the runner's table. A step with two actions fits no branch,
// since each refuses the other's key unless that key is among its own extras.
Json stepSchema() {
  Json branches = Json::array();
  for (auto& row : actionRows()) {
    Json props;
    // Every branch repeats "at", because a closed branch refuses keys it does not list itself.
    props["at"] = {{"type", "number"}, {"minimum", 0}, {"maximum", 3600}, {"description", "real seconds from the run's start"}};
    Json value = orAnything(actionValues(), row.name);
    // Empty means actionValues had nothing under this name, so the kind in the runner's row
    // decides. An action added to the runner is therefore accepted before it has a description
    // here.
    if (value.empty()) value = kindSchema(row.value);
    props[row.name] = std::move(value);
    // Extras are allowed but not required by the schema: only "at" and the action itself must be
    // there. One without an entry in extraValues takes any value.
    for (auto& k : row.extra) props[k] = orAnything(extraValues(), k);
    branches.push_back({{"type", "object"},
                        {"title", row.name},
                        {"required", {"at", row.name}},
                        {"properties", std::move(props)},
                        {"additionalProperties", false}});
  }
  return {{"description", "a step: \"at\" and one action"}, {"oneOf", std::move(branches)}};
}

Json expectSchema() {
  Json props = Json::object();
  // The runner's table decides which names are allowed and expectValues only what they hold. A
  // name without an entry there is accepted with any value, and a name outside the table is
  // refused.
  for (auto& row : expectRows()) props[row.name] = orAnything(expectValues(), row.name);
  return {{"type", "object"},
          {"description", "what must hold after this frame"},
          {"properties", std::move(props)},
          {"additionalProperties", false}};
}

// The keys of a run, by name.
Json runKeySchema(const std::string& name) {
  // Names are compared one by one, and one that matches nothing ends in the empty schema. A key
  // added to the runner's table is therefore accepted with any value until it gets a line here.
  if (name == "name")
    return {{"type", "string"},
            {"minLength", 1},
            {"description", "what reports call the run (JUnit's test case); default: its file and place"}};
  if (name == "game") return {{"type", "string"}, {"description", "the game file, relative to the scenario"}};
  if (name == "scene") return {{"type", "string"}, {"description", "the scene to start in, by name"}};
  if (name == "fps") return {{"type", "integer"}, {"minimum", 1}, {"default", 60}};
  if (name == "screen")
    return {{"type", "array"},
            {"items", {{"type", "integer"}, {"minimum", 1}}},
            {"minItems", 2},
            {"maxItems", 2},
            {"description", "[width, height] in pixels"}};
  if (name == "guiPassesPerFrame") return {{"type", "integer"}, {"minimum", 1}};
  if (name == "editing") return {{"type", "boolean"}, {"description", "runs the scene in edit mode"}};
  if (name == "player")
    return {{"type", "boolean"},
            {"description", "a player's run: every step one a person at the game could take (refused before the run otherwise)"}};
  // Any key may be stored, but its value must be an integer or null, as in the "store"
  // expectation.
  if (name == "store")
    return {{"type", "object"},
            {"additionalProperties", {{"type", Json::array({"integer", "null"})}}},
            {"description", "stored values set before the run (null: absent)"}};
  if (name == "ads")
    return {
        {"type", "object"},
        {"properties", {{"interstitial", {{"type", "boolean"}}}, {"ready", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
        {"additionalProperties", false}};
  if (name == "steps") return {{"type", "array"}, {"items", defRef("step")}};
  if (name == "until")
    return {{"type", "number"}, {"minimum", 0}, {"maximum", 3600}, {"description", "real seconds the run lasts at least"}};
  return Json::object();
}

// Serves both a scenario file and a single run, so the two take the same keys. Only the file's
// form has "runs", which keeps runs from being nested; an entry can instead name another scenario
// file.
Json scenarioSchema(bool withRuns) {
  // None of the keys is required, so a file may hold the defaults alone beside its "runs".
  Json props = Json::object();
  for (auto& row : runKeyRows()) props[row.name] = runKeySchema(row.name);
  if (withRuns)
    props["runs"] = {
        {"type", "array"},
        {"description", "runs played one after another over one store; the keys beside \"runs\" are every run's defaults"},
        {"items",
         {{"anyOf",
           {defRef("run"),
            {{"type", "object"},
             {"required", {"scenario"}},
             {"properties", {{"scenario", {{"type", "string"}, {"description", "another scenario file's runs"}}}}},
             {"additionalProperties", false}}}}}}};
  return {{"type", "object"}, {"properties", std::move(props)}, {"additionalProperties", false}};
}

// ---------------------------------------------------------------------------------------------
// The game file

// The game file: its settings as the settings table gives them (platform/settings.h), no other.
Json gameSchema() {
  Json settings = Json::object();
  std::vector<std::string> names;
  for (const GameSetting& g : gameSettings()) {
    Json x;
    switch (g.kind) {
      // An address must start with http or https and have at least one character after the two
      // slashes that is neither a slash nor a blank.
      case SettingKind::Address: x = {{"type", "string"}, {"pattern", "^https?://[^/\\s]+"}}; break;
      case SettingKind::Text: x = {{"type", "string"}}; break;
      // Of the three kinds only a flag carries a default into the schema.
      case SettingKind::Flag: x = {{"type", "boolean"}, {"default", g.flagDefault}}; break;
    }
    x["description"] = std::string(g.doc);
    settings[std::string(g.name)] = std::move(x);
    // Gathered in the table's order for the description below, which lists the allowed names.
    names.emplace_back(g.name);
  }
  // At least one scene file must be named; "name" and "settings" may be left out.
  return {{"type", "object"},
          {"required", {"scenes"}},
          {"properties",
           {{"name", {{"type", "string"}}},
            {"settings",
             {{"type", "object"},
              {"description", fmt::format("the game's settings, no others: {} (`missionkit check` names the one a misspelt "
                                          "key most likely meant)",
                                          fmt::join(names, ", "))},
              {"properties", std::move(settings)},
              {"additionalProperties", false}}},
            {"scenes",
             {{"type", "array"},
              {"minItems", 1},
              {"items", {{"type", "string"}}},
              {"description", "scene files in build order (the position is the build index), relative to the game file"}}}}},
          {"additionalProperties", false}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One schema per kind of file

const std::vector<std::string>& schemaKinds() {
  // These names double as definition names: levelDataSchema puts the kind it is given straight
  // into a reference, so a kind added here needs a definition of the same name there.
  static const std::vector<std::string> kinds = {"game", "scene", "scenario"};
  return kinds;
}

Json levelDataSchema(std::string_view kind) {
  // The full set of definitions is built whatever kind is asked for, because they refer to each
  // other: a scene needs objects, objects need components, and components need the classes and
  // value types.
  Json defs;
  defs["game"] = gameSchema();
  defs["scene"] = {{"type", "object"},
                   {"required", {"objects"}},
                   {"properties",
                    {{"name", {{"type", "string"}, {"description", "what scenes are loaded by"}}},
                     {"objects", {{"type", "array"}, {"items", defRef("object")}}}}},
                   {"additionalProperties", false}};
  defs["scenario"] = scenarioSchema(true);
  defs["run"] = scenarioSchema(false);
  defs["step"] = stepSchema();
  defs["expect"] = expectSchema();
  defs["object"] = objectSchema();
  defs["collider"] = colliderSchema();
  defs["component"] = componentSchema();
  valueDefs(defs);
  // One definition per class, named as componentSchema refers to it: "Door" becomes "class.Door".
  for (auto& [name, info] : Registry::instance().all())
    if (!info->family.empty()) defs["class." + name] = classSchema(*info);

  Json s;
  s["$schema"] = "https://json-schema.org/draft/2020-12/schema";
  // With no kind given the file is told by its keys: "scenes" makes it a game, otherwise "objects"
  // makes it a scene, and anything else is held to the scenario schema. A file with only "steps"
  // thus counts as a scenario, and so does an empty object.
  if (kind.empty()) {
    s["title"] = "missionkit level data: a game, scene or scenario file";
    s["if"] = {{"required", {"scenes"}}};
    s["then"] = defRef("game");
    s["else"] = {{"if", {{"required", {"objects"}}}}, {"then", defRef("scene")}, {"else", defRef("scenario")}};
  } else {
    s["title"] = fmt::format("missionkit {} file", kind);
    // The kind is not checked here; one that is not among the definitions gives a reference that
    // leads nowhere.
    s["$ref"] = "#/$defs/" + std::string(kind);
  }
  // Added last because ordered JSON keeps the order of insertion, so the short head comes before
  // the long definitions. Nothing may read `defs` after this move.
  s["$defs"] = std::move(defs);
  return s;
}

}  // namespace mk
