/*
 * Turns declared fields and whole class declarations into JSON. Both fieldToJson overloads hand
 * over to fieldValue, one with the caller's address, the other with the address a class-wide field
 * carries. describeClass reads defaults from a fresh instance, while describeField adds the type
 * details and calls itself for records.
 */
#include "host/fields.h"

namespace mk {

using nlohmann::json;

json fieldToJson(const FieldInfo& f, const void* p) { return fieldValue(f, p); }

json fieldToJson(const StaticFieldInfo& f) { return fieldValue(f.info, f.address); }

namespace {

// A field's name and type; a list of records lists its record's fields with their defaults.
nlohmann::ordered_json describeField(const FieldInfo& f) {
  nlohmann::ordered_json x;
  x["name"] = f.name;
  x["type"] = f.typeName();
  // "of" is left out when the registry finds no class for refType.
  if (f.type == &fieldtypes::component)
    if (const ClassInfo* target = Registry::instance().find(f.refType)) x["of"] = target->name;
  if (!f.enumNames.empty()) x["members"] = f.enumNames;
  if (f.visibility == Visibility::Private) x["private"] = true;
  if (f.element && f.element->record) {
    const ClassInfo& record = *f.element->record;
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (auto& rf : record.fields) fields.push_back(describeField(rf));
    x["fields"] = std::move(fields);
  }
  return x;
}

}  // namespace

nlohmann::ordered_json describeClass(const ClassInfo& info) {
  const auto instance = info.make();
  nlohmann::ordered_json d;
  d["type"] = info.name;
  d["host"] = info.hostOwned;
  if (info.runsInEditor) d["editor"] = true;
  // Starting from an array keeps a class without fields at [] instead of null.
  d["fields"] = json::array();
  for (auto& f : info.fields) {
    nlohmann::ordered_json x = describeField(f);
    x["default"] = fieldToJson(f, f.address(*instance));
    d["fields"].push_back(std::move(x));
  }
  d["classFields"] = json::array();
  for (auto& f : info.statics) {
    d["classFields"].push_back({{"name", f.name}, {"type", f.info.typeName()}, {"value", fieldToJson(f)}});
  }
  // Indexed by the numeric value of o.arg, so the order must match that enum: 2 gives "number".
  static constexpr const char* args[] = {"none", "string", "number", "boolean", "object"};
  d["operations"] = json::array();
  for (auto& o : info.ops) d["operations"].push_back({{"name", o.name}, {"arg", args[static_cast<int>(o.arg)]}});
  return d;
}

}  // namespace mk
