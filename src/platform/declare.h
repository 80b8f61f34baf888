#pragma once
// One declaration per component class: its fields (name, type, default), class-wide fields and
// operations. The loader, event hooks, the runner's calls and expectations all read it.
#include "platform/component.h"
#include "platform/event.h"
#include "platform/types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace mk {

enum class FieldType { Int, Float, Bool, String, Sound, Picture, Color, TextStyle, Vec3, Object, Component, Event, Enum };

enum class Visibility { Public, Private };

struct FieldInfo {
  std::string name;
  FieldType type;
  Visibility visibility = Visibility::Public;
  std::type_index refType = typeid(void);  // FieldType::Component: the referenced component class
  std::vector<std::string> enumNames;      // FieldType::Enum: member names, in value order
  std::function<void*(Component&)> address;
};

struct StaticFieldInfo {
  std::string name;
  FieldType type;
  void* address;
  std::function<void()> restart;  // back to the value it had when its class was registered
};

enum class ArgKind { None, String, Number, Bool, Object };

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

struct ClassInfo {
  std::string name;
  bool hostOwned = false;  // one of the host's own component types
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;
  std::vector<StaticFieldInfo> statics;
  std::vector<OpInfo> ops;

  const FieldInfo* field(std::string_view n) const;
  const StaticFieldInfo* staticField(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

template <class M>
constexpr FieldType fieldTypeOf() {
  if constexpr (std::is_same_v<M, int>) return FieldType::Int;
  else if constexpr (std::is_same_v<M, float>) return FieldType::Float;
  else if constexpr (std::is_same_v<M, bool>) return FieldType::Bool;
  else if constexpr (std::is_same_v<M, std::string>) return FieldType::String;
  else if constexpr (std::is_same_v<M, Sound>) return FieldType::Sound;
  else if constexpr (std::is_same_v<M, Picture>) return FieldType::Picture;
  else if constexpr (std::is_same_v<M, Color>) return FieldType::Color;
  else if constexpr (std::is_same_v<M, TextStyle>) return FieldType::TextStyle;
  else if constexpr (std::is_same_v<M, Vec3>) return FieldType::Vec3;
  else if constexpr (std::is_same_v<M, ObjectRef>) return FieldType::Object;
  else if constexpr (std::is_base_of_v<RefBase, M>) return FieldType::Component;
  else if constexpr (std::is_same_v<M, EventHook>) return FieldType::Event;
  else if constexpr (std::is_enum_v<M>) {
    static_assert(sizeof(M) == sizeof(int), "enumerations are stored as 32-bit integers");
    return FieldType::Enum;
  } else static_assert(sizeof(M) == 0, "no field type for this member");
}

SceneObject* findObjectById(Component& c, const std::string& id);

template <class T>
struct RefTarget {};
template <class T>
struct RefTarget<Ref<T>> {
  using type = T;
};

// Builds a ClassInfo from member pointers:
//   static void declare(Declare<AmmoMission>& d) {
//     d.field("ObjTrigger", &AmmoMission::ObjTrigger).op("SaveCivilian", &AmmoMission::SaveCivilian)
//      .classField("ammoCount", &AmmoMission::ammoCount);
//   }
template <class T>
class Declare {
 public:
  explicit Declare(ClassInfo& info) : info_(info) {}

  template <class M>
  Declare& field(std::string name, M T::*member, Visibility v = Visibility::Public) {
    FieldInfo f{std::move(name), fieldTypeOf<M>(), v, typeid(void), {},
                [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); }};
    if constexpr (std::is_base_of_v<RefBase, M>) f.refType = typeid(typename RefTarget<M>::type);
    info_.fields.push_back(std::move(f));
    return *this;
  }
  template <class M>
  Declare& field(std::string name, M T::*member, std::vector<std::string> enumNames,
                 Visibility v = Visibility::Public) {
    field(std::move(name), member, v);
    info_.fields.back().enumNames = std::move(enumNames);
    return *this;
  }
  // A field kept somewhere other than a plain member (a slot of an array the class mixes in):
  // `at` gives its address in an instance.
  template <class M, class At>
  Declare& fieldAt(std::string name, At at, Visibility v = Visibility::Public) {
    static_assert(!std::is_base_of_v<RefBase, M>, "declare component references as members");
    info_.fields.push_back({std::move(name), fieldTypeOf<M>(), v, typeid(void), {},
                            [at](Component& c) -> void* { return at(static_cast<T&>(c)); }});
    return *this;
  }
  Declare& privateField(auto name, auto member) { return field(std::string(name), member, Visibility::Private); }

  template <class M>
  Declare& classField(std::string name, M* address) {
    info_.statics.push_back({std::move(name), fieldTypeOf<M>(), address, [address, start = *address] { *address = start; }});
    return *this;
  }

  Declare& op(std::string name, void (T::*f)()) {
    info_.ops.push_back({std::move(name), ArgKind::None, [f](Component& c, const Arg&) { (static_cast<T&>(c).*f)(); }});
    return *this;
  }
  Declare& op(std::string name, void (T::*f)(std::string)) {
    info_.ops.push_back({std::move(name), ArgKind::String, [f](Component& c, const Arg& a) {
                           const auto* s = std::get_if<std::string>(&a);
                           (static_cast<T&>(c).*f)(s ? *s : std::string());
                         }});
    return *this;
  }
  Declare& op(std::string name, void (T::*f)(int)) {
    info_.ops.push_back({std::move(name), ArgKind::Number, [f](Component& c, const Arg& a) {
                           const auto* d = std::get_if<double>(&a);
                           (static_cast<T&>(c).*f)(d ? static_cast<int>(*d) : 0);
                         }});
    return *this;
  }
  Declare& op(std::string name, void (T::*f)(float)) {
    info_.ops.push_back({std::move(name), ArgKind::Number, [f](Component& c, const Arg& a) {
                           const auto* d = std::get_if<double>(&a);
                           (static_cast<T&>(c).*f)(d ? static_cast<float>(*d) : 0.0f);
                         }});
    return *this;
  }
  Declare& op(std::string name, void (T::*f)(bool)) {
    info_.ops.push_back({std::move(name), ArgKind::Bool, [f](Component& c, const Arg& a) {
                           const auto* b = std::get_if<bool>(&a);
                           (static_cast<T&>(c).*f)(b ? *b : false);
                         }});
    return *this;
  }
  // An operation that receives a scene object (the use action's PickUpItem): the arg is its id.
  Declare& op(std::string name, void (T::*f)(SceneObject*)) {
    info_.ops.push_back({std::move(name), ArgKind::Object, [f](Component& c, const Arg& a) {
                           SceneObject* o = nullptr;
                           if (const auto* s = std::get_if<std::string>(&a)) o = findObject(c, *s);
                           (static_cast<T&>(c).*f)(o);
                         }});
    return *this;
  }

 private:
  static SceneObject* findObject(Component& c, const std::string& id) { return findObjectById(c, id); }
  ClassInfo& info_;
};

// Every component class, by name. Components are made only through it, so each knows its class.
class Registry {
 public:
  static Registry& instance();

  template <class T>
  void add(std::string name, bool hostOwned = false) {
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(name);
    info->hostOwned = hostOwned;
    info->type = typeid(T);
    info->make = [] { return std::unique_ptr<Component>(new T()); };
    Declare<T> d(*info);
    T::declare(d);
    byType_[info->type] = info.get();
    classes_.emplace(info->name, std::move(info));
  }

  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index t) const;
  const std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& all() const { return classes_; }
  std::unique_ptr<Component> make(const ClassInfo& info) const { return info.make(); }
  // A fresh start of the program: every class-wide field takes its start value again.
  void restartClassFields() const;

 private:
  std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
  std::map<std::type_index, const ClassInfo*> byType_;
};

// Calls an operation on the first component of that class on the object. When none has it, the
// host's error line goes to the log (unless `quiet`) and the result is false.
bool callOperation(SceneObject& target, std::string_view className, std::string_view op, const Arg& arg,
                   bool quiet = false);
// Calls the operation on every component of the object that has one of that name. When none has it,
// the host's error line goes to the log (unless `quiet`) and the result is false.
bool sendOperation(SceneObject& target, std::string_view op, const Arg& arg, bool quiet = false);

// Registers every component class: the host's own and each family's. Safe to call more than once.
void registerAllClasses();

}  // namespace mk
