/*
 * Turns a class declaration into JSON by walking its fields, statics, operations and tags, and
 * adds a sample of level data. Defaults are not declared separately: they are read out of an
 * instance made for the purpose. The objects are ordered_json, so the order of the assignments
 * here is the order a reader of the output sees.
 */
#include "host/level/fields.h"

#include <fmt/format.h>

#include <cctype>

namespace mk {

using nlohmann::json;

namespace {

// What a field's declaration says of it for level authors: its line, unit and empty meaning.
void describeDocs(const FieldInfo& f, nlohmann::ordered_json& x) {
  if (!f.doc.empty()) x["doc"] = f.doc;
  if (!f.unit.empty()) x["unit"] = f.unit;
  if (f.ifEmpty != Empty::Unsaid) x["empty"] = {{"skips", f.ifEmpty == Empty::Skips}, {"doc", f.ifEmptyDoc}};
}

// A field's name and type; a list of records lists its record's fields with their defaults.
nlohmann::ordered_json describeField(const FieldInfo& f) {
  nlohmann::ordered_json x;
  x["name"] = f.name;
  // For a component reference the type alone does not say which class it takes, so "of" names it.
  // It is left out when the registry does not know the class.
  x["type"] = f.typeName();
  if (f.type->kind == FieldKind::Component)
    if (const ClassInfo* target = Registry::instance().find(f.refType)) x["of"] = target->name;
  if (!f.enumNames.empty()) x["members"] = f.enumNames;
  if (f.visibility == Visibility::Private) x["private"] = true;
  describeDocs(f, x);
  if (f.element && f.element->record) {
    const ClassInfo& record = *f.element->record;
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    // Recursive, so a record that itself holds a list of records is described to its full depth.
    for (auto& rf : record.fields) fields.push_back(describeField(rf));
    x["fields"] = std::move(fields);
  }
  return x;
}

std::string lowerFirst(std::string s) {
  // std::tolower is undefined for a negative char, hence the cast. "DoorKey" becomes "doorKey"; an
  // empty name stays empty.
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

}  // namespace

nlohmann::ordered_json exampleFor(const ClassInfo& info) {
  // A declared example is parsed at each call, and text that is not JSON throws here.
  if (!info.example.empty()) return nlohmann::ordered_json::parse(info.example);
  nlohmann::ordered_json o;
  o["id"] = lowerFirst(info.name);
  // An object gets a single tag, so the first one with the Carries role is used and the loop
  // stops.
  for (auto& t : info.tags)
    if (t.role == TagRole::Carries) {
      o["tag"] = t.tag;
      break;
    }
  if (info.needsVolume) o["collider"] = {{"box", {2, 2, 2}}, {"trigger", true}};
  nlohmann::ordered_json comps = nlohmann::ordered_json::array();
  // The needed components are listed ahead of the class itself.
  for (auto& n : info.needs) comps.push_back({{"type", n}});
  comps.push_back({{"type", info.name}});
  o["components"] = std::move(comps);
  return nlohmann::ordered_json::array({std::move(o)});
}

nlohmann::ordered_json describeClass(const ClassInfo& info) {
  // Lives until the end of the function, since each field's default is read from its memory below.
  const auto instance = info.make();
  nlohmann::ordered_json d;
  d["type"] = info.name;
  d["host"] = info.hostOwned;
  if (info.runsInEditor) d["editor"] = true;
  if (!info.family.empty()) d["family"] = info.family;
  d["about"] = info.about;
  // An explicit array, so that a class without fields shows [] and not null.
  d["fields"] = json::array();
  for (auto& f : info.fields) {
    nlohmann::ordered_json x = describeField(f);
    x["default"] = fieldValue(f, f.address(*instance));
    d["fields"].push_back(std::move(x));
  }
  d["classFields"] = json::array();
  for (auto& f : info.statics) {
    nlohmann::ordered_json x{{"name", f.name}, {"type", f.info.typeName()}, {"value", fieldValue(f)}};
    describeDocs(f.info, x);
    d["classFields"].push_back(std::move(x));
  }
  // Indexed by the numeric value of an operation's `arg`: the order must follow that enum, and a
  // new enumerator needs an entry here.
  static constexpr const char* args[] = {"none", "string", "number", "boolean", "object"};
  d["operations"] = json::array();
  for (auto& o : info.ops) {
    nlohmann::ordered_json x{{"name", o.name}, {"arg", args[static_cast<int>(o.arg)]}};
    if (!o.doc.empty()) x["doc"] = o.doc;
    if (!o.loadsSceneIn.empty()) x["loads"] = {{"sceneIn", o.loadsSceneIn}};
    if (!o.loadsScene.empty()) x["loads"] = {{"scene", o.loadsScene}};
    if (o.reloadsScene) x["loads"] = {{"again", true}};
    if (o.keepsTimeStopped) x["timeStopped"] = true;
    d["operations"].push_back(std::move(x));
  }
  // What `missionkit check` matches across a game's scenes, in words.
  nlohmann::ordered_json checked = json::array();
  if (!info.lockName.empty())
    checked.push_back(info.lockedFlag.empty()
                          ? fmt::format("a lock: {} names the key that opens it", info.lockName)
                          : fmt::format("a lock while {} is true: {} names the key that opens it", info.lockedFlag, info.lockName));
  if (!info.keyName.empty()) checked.push_back(fmt::format("a key: {} is its name", info.keyName));
  if (info.restoresTime) checked.push_back("sets the time scale to 1 at its creation: its scene runs however it was reached");
  for (auto& n : info.sceneNeeds) checked.push_back(fmt::format("needs a {} in its scene: {}", n.type, n.why));
  for (auto& o : info.ops)
    if (o.keepsTimeStopped) checked.push_back(fmt::format("{} leaves time stopped in the scene it loads", o.name));
  // Left out when empty, unlike "fields" or "tags", which stay as empty arrays.
  if (!checked.empty()) d["checked"] = std::move(checked);
  d["tags"] = json::array();
  for (auto& t : info.tags) d["tags"].push_back({{"tag", t.tag}, {"role", tagRoleName(t.role)}, {"doc", t.doc}});
  if (info.needsVolume) d["volume"] = info.volumeDoc;
  if (!info.needs.empty()) d["needs"] = info.needs;
  d["example"] = exampleFor(info);
  return d;
}

}  // namespace mk
