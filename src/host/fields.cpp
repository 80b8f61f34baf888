#include "host/fields.h"

namespace mk {

using nlohmann::json;

namespace {
json colorJson(const Color& c) { return {c.r, c.g, c.b, c.a}; }
json objectJson(const ObjectRef& r) {
  SceneObject* o = r.get();
  return o ? json(o->id()) : json(nullptr);
}
}  // namespace

json fieldToJson(const FieldInfo& f, const void* p) {
  switch (f.type) {
    case FieldType::Int: return *static_cast<const int*>(p);
    case FieldType::Enum: {
      const int v = *static_cast<const int*>(p);
      return v >= 0 && v < static_cast<int>(f.enumNames.size()) ? json(f.enumNames[v]) : json(v);
    }
    case FieldType::Float: return *static_cast<const float*>(p);
    case FieldType::Bool: return *static_cast<const bool*>(p);
    case FieldType::String: return *static_cast<const std::string*>(p);
    case FieldType::Sound: return static_cast<const Sound*>(p)->name;
    case FieldType::Picture: return static_cast<const Picture*>(p)->name;
    case FieldType::Color: return colorJson(*static_cast<const Color*>(p));
    case FieldType::Vec3: {
      auto& v = *static_cast<const Vec3*>(p);
      return {v.x, v.y, v.z};
    }
    case FieldType::Object: return objectJson(*static_cast<const ObjectRef*>(p));
    case FieldType::Component: return objectJson(static_cast<const RefBase*>(p)->object);
    case FieldType::TextStyle: {
      auto& s = *static_cast<const TextStyle*>(p);
      return {{"fontSize", s.fontSize}, {"color", colorJson(s.color)}, {"alignment", s.alignment},
              {"fontStyle", s.fontStyle}, {"font", s.font},          {"background", s.background.name}};
    }
    case FieldType::Event: {
      json out = json::array();
      for (auto& l : static_cast<const EventHook*>(p)->listeners)
        out.push_back({{"target", objectJson(l.target)}, {"call", l.className + "." + l.operation}});
      return out;
    }
  }
  return nullptr;
}

json fieldToJson(const StaticFieldInfo& f) {
  return fieldToJson(FieldInfo{f.name, f.type, Visibility::Public, typeid(void), {}, {}}, f.address);
}

const char* fieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::Int: return "integer";
    case FieldType::Float: return "number";
    case FieldType::Bool: return "boolean";
    case FieldType::String: return "string";
    case FieldType::Sound: return "sound";
    case FieldType::Picture: return "picture";
    case FieldType::Color: return "colour";
    case FieldType::TextStyle: return "text style";
    case FieldType::Vec3: return "vector";
    case FieldType::Object: return "object";
    case FieldType::Component: return "component";
    case FieldType::Event: return "event hook";
    case FieldType::Enum: return "enumeration";
  }
  return "?";
}

nlohmann::ordered_json describeClass(const ClassInfo& info) {
  const auto instance = info.make();
  nlohmann::ordered_json d;
  d["type"] = info.name;
  d["host"] = info.hostOwned;
  d["fields"] = json::array();
  for (auto& f : info.fields) {
    nlohmann::ordered_json x;
    x["name"] = f.name;
    x["type"] = fieldTypeName(f.type);
    if (f.type == FieldType::Component)
      if (const ClassInfo* target = Registry::instance().find(f.refType)) x["of"] = target->name;
    if (!f.enumNames.empty()) x["members"] = f.enumNames;
    if (f.visibility == Visibility::Private) x["private"] = true;
    x["default"] = fieldToJson(f, f.address(*instance));
    d["fields"].push_back(std::move(x));
  }
  d["classFields"] = json::array();
  for (auto& f : info.statics) {
    d["classFields"].push_back({{"name", f.name}, {"type", fieldTypeName(f.type)}, {"value", fieldToJson(f)}});
  }
  static constexpr const char* args[] = {"none", "string", "number", "boolean", "object"};
  d["operations"] = json::array();
  for (auto& o : info.ops) d["operations"].push_back({{"name", o.name}, {"arg", args[static_cast<int>(o.arg)]}});
  return d;
}

}  // namespace mk
