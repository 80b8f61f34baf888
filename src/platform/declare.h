#pragma once
// One declaration per component class: its fields (name, type, default), class-wide fields and
// operations. The loader, event hooks, the runner's calls and expectations all read it.
//
// Index of this file:
//   1. A class's declaration: class-wide fields, operations, tags, families
//   2. Declare: what a class's declare() is given
//   3. Records, lists and a member's entry in the codec table
//   4. The registry
//   5. Calling operations, registering every class
#include "platform/component.h"
#include "platform/event.h"
#include "platform/field_codec.h"
#include "platform/types.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace mk {

// ---------------------------------------------------------------------------------------------
// A class's declaration: class-wide fields, operations, tags, families

struct StaticFieldInfo {
  std::string name;
  FieldInfo info;  // how its value reads and writes
  void* address;
  std::function<void()> restart;  // back to the value it had when its class was registered
};
// A class-wide field's value now, as JSON.
nlohmann::json fieldValue(const StaticFieldInfo& f);

enum class ArgKind { None, String, Number, Bool, Object };

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
  std::string doc;             // what calling it does, and what its argument is
  bool argNamesScene = false;  // its string argument names a scene of the game (`check` looks)
  // The scene it loads, for `check`: the one named in the string field `loadsSceneIn`, the one of the
  // fixed name `loadsScene`, or its own scene again (`reloadsScene`); with `keepsTimeStopped`, the
  // time scale stays at 0 (as the class set it) when the scene it loads starts.
  std::string loadsSceneIn, loadsScene;
  bool reloadsScene = false, keepsTimeStopped = false;
};

// How a class uses a tag, as data that `check` and the reference read.
enum class TagRole : std::uint8_t {
  Reacts,   // its trigger volume acts on colliders whose object carries the tag
  Counts,   // it counts the active objects that carry the tag
  Carries,  // its own object must carry the tag for it to work (the ray finds a door by "Door")
  ActsOn,   // it finds and acts on objects that carry the tag (a ray that hits them, a search)
};
const char* tagRoleName(TagRole r);  // "reacts", "counts", "carries", "acts on"

struct TagUse {
  std::string tag;
  TagRole role = TagRole::Reacts;
  std::string doc;
};

struct ClassInfo {
  std::string name;
  bool hostOwned = false;     // one of the host's own component types
  bool runsInEditor = false;  // gets hooks in edit mode too (component.h)
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;
  std::vector<StaticFieldInfo> statics;
  std::vector<OpInfo> ops;
  // Which per-step hooks the class has of its own: the frame loop passes over the others. A class
  // described by hand has them all.
  bool hasPhysicsStep = true, hasFrame = true, hasGui = true;
  bool hasTriggerHooks = true;  // onTriggerEnter, onTriggerStay or onTriggerLeave
  // Level data that loads but will not play as meant: one line per fault, for `missionkit check`.
  std::function<std::vector<std::string>(const Component&)> warnings;
  // The stored settings the class reads or writes: by their names, and the string fields whose
  // value names one. A game's own keys are those of the classes its level data uses.
  std::vector<std::string> storedKeys;
  std::vector<std::string> storedKeyFields;

  // What the class is for, for level authors and their tools (`missionkit classes`, docs/classes.md,
  // the schema, `check`). Written in its declaration with about(), doc(), tag() and the like.
  std::string family;  // the folder of its family: "missions", ..., "host"
  std::string about;   // a short description: what it is in a level and how it is used
  std::vector<TagUse> tags;
  bool needsVolume = false;        // its object needs a collider marked as a trigger
  std::string volumeDoc;           // how the volume is used ("the player inside it holding \"Use\"")
  std::vector<std::string> needs;  // host component types its own object must carry ("Text")
  std::string example;             // a minimal level-data object (a JSON array of objects), when given
  // What `check` matches across a game's scenes. A lock: the string field naming the key that opens
  // it and the bool field that says it is locked (none: always); a key: the string field naming it.
  std::string lockName, lockedFlag, keyName;
  bool restoresTime = false;  // its creation sets the time scale to 1: a scene with one runs however it was reached
  // Component types the class relies on somewhere in its own scene, and for what.
  struct SceneNeed {
    std::string type, why, without;  // the type, what for, what happens in a scene without one
  };
  std::vector<SceneNeed> sceneNeeds;

  const FieldInfo* field(std::string_view n) const;
  const StaticFieldInfo* staticField(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;

 private:
  friend class Registry;
  // The class's own declaration, run the first time the registry hands the class out: a command
  // that never reads a class (--version, a scene without it) never formats its texts.
  void (*declaration_)(ClassInfo&) = nullptr;
  std::once_flag declared_;
};

// A family of classes: the folder they live in, and what the family does.
struct FamilyInfo {
  std::string name;   // "missions"
  std::string title;  // "Missions and objectives"
  std::string about;
};

// ---------------------------------------------------------------------------------------------
// Declare: what a class's declare() is given

namespace declare_detail {
// A field, class-wide field or operation of a ClassInfo, for the docs written after it.
struct Last {
  enum class Kind : std::uint8_t { None, Field, Static, Op } kind = Kind::None;
  std::size_t index = 0;
};
}  // namespace declare_detail

SceneObject* findObjectById(Component& c, const std::string& id);

template <class T>
struct RefTarget {};
template <class T>
struct RefTarget<Ref<T>> {
  using type = T;
};

template <class M>
FieldInfo describeField(std::string name, Visibility v);

// Builds a ClassInfo from member pointers:
//   static void declare(Declare<AmmoMission>& d) {
//     d.field("ObjTrigger", &AmmoMission::ObjTrigger).op("SaveCivilian", &AmmoMission::SaveCivilian)
//      .classField("ammoCount", &AmmoMission::ammoCount);
//   }
template <class T>
class Declare {
 public:
  explicit Declare(ClassInfo& info) : info_(info) {}

  // The member may be the class's own or one it inherits (a family's common base): its type is
  // read from the member, never spelled again.
  template <class M, class Base>
  requires std::is_base_of_v<Base, T> Declare& field(std::string name, M Base::*member, Visibility v = Visibility::Public) {
    FieldInfo f = describeField<M>(std::move(name), v);
    f.at = [member](void* instance) -> void* { return &(self(instance).*member); };
    info_.fields.push_back(std::move(f));
    last_ = {Last::Kind::Field, info_.fields.size() - 1};
    return *this;
  }
  template <class M, class Base>
  requires std::is_base_of_v<Base, T> Declare& field(std::string name, M Base::*member, std::vector<std::string> enumNames,
                                                     Visibility v = Visibility::Public) {
    field(std::move(name), member, v);
    info_.fields.back().enumNames = std::move(enumNames);
    return *this;
  }
  // A field kept somewhere other than a plain member (a slot of an array the class mixes in):
  // `at` gives its address in an instance.
  template <class M, class At>
  Declare& fieldAt(std::string name, At at, Visibility v = Visibility::Public) {
    FieldInfo f = describeField<M>(std::move(name), v);
    f.at = [at](void* instance) -> void* { return at(self(instance)); };
    info_.fields.push_back(std::move(f));
    last_ = {Last::Kind::Field, info_.fields.size() - 1};
    return *this;
  }
  Declare& privateField(auto name, auto member) { return field(std::string(name), member, Visibility::Private); }

  template <class M>
  Declare& classField(std::string name, M* address) {
    FieldInfo f = describeField<M>(name, Visibility::Public);
    f.at = [address](void*) -> void* { return address; };
    info_.statics.push_back({std::move(name), std::move(f), address, [address, start = *address] { *address = start; }});
    last_ = {Last::Kind::Static, info_.statics.size() - 1};
    return *this;
  }

  Declare& op(std::string name, void (T::*f)()) {
    addOp(std::move(name), ArgKind::None, [f](Component& c, const Arg&) { (static_cast<T&>(c).*f)(); });
    return *this;
  }
  Declare& op(std::string name, void (T::*f)(std::string)) {
    addOp(std::move(name), ArgKind::String, [f](Component& c, const Arg& a) {
      const auto* s = std::get_if<std::string>(&a);
      (static_cast<T&>(c).*f)(s ? *s : std::string());
    });
    return *this;
  }
  Declare& op(std::string name, void (T::*f)(int)) {
    addOp(std::move(name), ArgKind::Number, [f](Component& c, const Arg& a) {
      const auto* d = std::get_if<double>(&a);
      (static_cast<T&>(c).*f)(d ? static_cast<int>(*d) : 0);
    });
    return *this;
  }
  Declare& op(std::string name, void (T::*f)(float)) {
    addOp(std::move(name), ArgKind::Number, [f](Component& c, const Arg& a) {
      const auto* d = std::get_if<double>(&a);
      (static_cast<T&>(c).*f)(d ? static_cast<float>(*d) : 0.0f);
    });
    return *this;
  }
  Declare& op(std::string name, void (T::*f)(bool)) {
    addOp(std::move(name), ArgKind::Bool, [f](Component& c, const Arg& a) {
      const auto* b = std::get_if<bool>(&a);
      (static_cast<T&>(c).*f)(b ? *b : false);
    });
    return *this;
  }
  const std::string& name() const { return info_.name; }

  // A stored setting the class reads or writes.
  Declare& stores(std::string_view key) {
    info_.storedKeys.emplace_back(key);
    return *this;
  }
  // The string field declared last holds the name of the stored setting the component uses.
  Declare& namesStoredKey() {
    if (FieldInfo* f = lastField()) info_.storedKeyFields.push_back(f->name);
    return *this;
  }

  // What the class is for, for level authors and their tools: a short description of the class.
  Declare& about(std::string text) {
    info_.about = std::move(text);
    return *this;
  }
  // A line for the field, class-wide field or operation declared (or named with fieldNamed) last:
  // what it does; for an operation, also what its argument is. A second line adds to the first (a
  // switch target that two lists name).
  Declare& doc(std::string text) {
    std::string* to = last_.kind == Last::Kind::Op ? &info_.ops[last_.index].doc : nullptr;
    if (FieldInfo* f = lastField()) to = &f->doc;
    if (!to) return *this;
    if (to->empty()) *to = std::move(text);
    else *to += " " + text;
    return *this;
  }
  // The field declared last is one of the objects the class switches on or off.
  Declare& switchTarget() {
    if (FieldInfo* f = lastField()) f->switchTarget = true;
    return *this;
  }
  // The string field (or the string argument of the operation) declared last names a scene of the
  // game; `check` warns of one the game does not have.
  Declare& namesScene() {
    if (last_.kind == Last::Kind::Op) info_.ops[last_.index].argNamesScene = true;
    else if (FieldInfo* f = lastField()) f->namesScene = true;
    return *this;
  }
  // The string field declared last names a tag that objects carry; `check` warns when none does.
  Declare& namesTag() {
    if (FieldInfo* f = lastField()) f->namesTag = true;
    return *this;
  }
  // The integer field declared last is a build index of the game's scenes; `check` warns of one past them.
  Declare& namesBuildIndex() {
    if (FieldInfo* f = lastField()) f->namesBuildIndex = true;
    return *this;
  }
  // The string field declared last names the key that opens the class (a door): `check` warns of a
  // locked one whose key no object of the game gives. `lockedWhen` is the bool field that says it
  // is locked (none: it always is).
  Declare& locks(std::string lockedWhen = {}) {
    if (FieldInfo* f = lastField()) info_.lockName = f->name, info_.lockedFlag = std::move(lockedWhen);
    return *this;
  }
  // The string field declared last names the key the class gives the player: `check` warns of one
  // that opens no lock of the game.
  Declare& givesKey() {
    if (FieldInfo* f = lastField()) info_.keyName = f->name;
    return *this;
  }
  // The class's creation sets the time scale to 1, so a scene with one runs even when the scene
  // before left time stopped.
  Declare& restoresTime() {
    info_.restoresTime = true;
    return *this;
  }
  // The class relies on a component of `type` somewhere in its scene, for `why` ("the unlock value
  // it compares against"); `check` warns of a scene without one, saying what happens (`without`).
  Declare& needsInScene(std::string type, std::string why, std::string without) {
    info_.sceneNeeds.push_back({std::move(type), std::move(why), std::move(without)});
    return *this;
  }
  // The operation declared last loads the scene named in the string field `field`, or the scene of
  // a name fixed in the class, or its own scene again; `keepsTimeStopped` says the time scale is
  // still 0 when that scene starts. `check` reads them where a listener calls the operation.
  Declare& loadsSceneIn(std::string field) {
    if (OpInfo* o = lastOp()) o->loadsSceneIn = std::move(field);
    return *this;
  }
  Declare& loadsScene(std::string_view name) {
    if (OpInfo* o = lastOp()) o->loadsScene = std::string(name);
    return *this;
  }
  Declare& reloadsScene() {
    if (OpInfo* o = lastOp()) o->reloadsScene = true;
    return *this;
  }
  Declare& keepsTimeStopped() {
    if (OpInfo* o = lastOp()) o->keepsTimeStopped = true;
    return *this;
  }
  // The object in the field declared last must carry a `type` component for the step to happen:
  // always when the field is set, or, given `whenSet`, when that field is set too.
  Declare& targetNeeds(std::string type, std::string whenSet = {}) {
    if (FieldInfo* f = lastField()) f->targetNeeds = std::move(type), f->targetNeededBy = std::move(whenSet);
    return *this;
  }
  // The string field declared last is an operation sent to the object of the field `objectField`.
  Declare& operationTo(std::string objectField) {
    if (FieldInfo* f = lastField()) f->operationTo = std::move(objectField);
    return *this;
  }
  // The unit of the number declared last: "s", "units", "degrees", "units/s".
  Declare& unit(std::string u) {
    if (FieldInfo* f = lastField()) f->unit = std::move(u);
    return *this;
  }
  // Left empty, the field declared last makes the component skip `what` (`check` reports it).
  Declare& skipsIfEmpty(std::string what) {
    if (FieldInfo* f = lastField()) f->ifEmpty = Empty::Skips, f->ifEmptyDoc = std::move(what);
    return *this;
  }
  // Left empty, the field declared last is fine and means `what`.
  Declare& emptyMeans(std::string what) {
    if (FieldInfo* f = lastField()) f->ifEmpty = Empty::Fine, f->ifEmptyDoc = std::move(what);
    return *this;
  }
  // Picks a field declared elsewhere (a row's switch targets, a base's fields) for doc() and the like.
  Declare& fieldNamed(std::string_view name) {
    last_ = {};
    for (std::size_t i = 0; i < info_.fields.size(); ++i)
      if (info_.fields[i].name == name) last_ = {Last::Kind::Field, i};
    assert(last_.kind == Last::Kind::Field && "fieldNamed: no such field declared");
    return *this;
  }
  // A tag the class relies on, and how (TagRole).
  Declare& tag(std::string name, TagRole role, std::string text) {
    info_.tags.push_back({std::move(name), role, std::move(text)});
    return *this;
  }
  // Its object needs a trigger volume; `text` says what of it acts ("the player entering it").
  Declare& volume(std::string text) {
    info_.needsVolume = true;
    info_.volumeDoc = std::move(text);
    return *this;
  }
  // Its own object must also carry a component of the host's type `type` ("Text").
  Declare& needs(std::string type) {
    info_.needs.push_back(std::move(type));
    return *this;
  }
  // A minimal piece of level data that uses the class: a JSON array of scene objects. Without one,
  // tools make one from the tags, the volume and the needs.
  Declare& example(std::string json) {
    info_.example = std::move(json);
    return *this;
  }

  // The class also runs while its scene is open for editing.
  Declare& runsInEditor() {
    info_.runsInEditor = true;
    return *this;
  }
  Declare& warnings(std::vector<std::string> (T::*f)() const) {
    info_.warnings = [f](const Component& c) { return (static_cast<const T&>(c).*f)(); };
    return *this;
  }

  // An operation that receives a scene object (the use action's PickUpItem): the arg is its id.
  Declare& op(std::string name, void (T::*f)(SceneObject*)) {
    addOp(std::move(name), ArgKind::Object, [f](Component& c, const Arg& a) {
      SceneObject* o = nullptr;
      if (const auto* s = std::get_if<std::string>(&a)) o = findObject(c, *s);
      (static_cast<T&>(c).*f)(o);
    });
    return *this;
  }

 private:
  using Last = declare_detail::Last;
  void addOp(std::string name, ArgKind arg, std::function<void(Component&, const Arg&)> call) {
    OpInfo& op = info_.ops.emplace_back();
    op.name = std::move(name);
    op.arg = arg;
    op.call = std::move(call);
    last_ = {Last::Kind::Op, info_.ops.size() - 1};
  }
  OpInfo* lastOp() { return last_.kind == Last::Kind::Op ? &info_.ops[last_.index] : nullptr; }
  FieldInfo* lastField() {
    if (last_.kind == Last::Kind::Field) return &info_.fields[last_.index];
    if (last_.kind == Last::Kind::Static) return &info_.statics[last_.index].info;
    return nullptr;
  }
  static SceneObject* findObject(Component& c, const std::string& id) { return findObjectById(c, id); }
  // An instance as the field's `at` receives it: a component by its base, a record by its own address.
  static T& self(void* instance) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T&>(*static_cast<Component*>(instance));
    else return *static_cast<T*>(instance);
  }
  ClassInfo& info_;
  Last last_;
};

// ---------------------------------------------------------------------------------------------
// Records, lists and a member's entry in the codec table

// A plain struct with its own declaration of fields, kept in a list field of a component.
template <class R>
concept Record = !std::is_base_of_v<Component, R> && requires(Declare<R> & d) {
  R::declare(d);
};

template <class M>
concept List = std::is_same_v<M, std::vector<typename M::value_type>>;

template <class R>
std::shared_ptr<const ClassInfo> recordInfo() {
  static const std::shared_ptr<const ClassInfo> info = [] {
    auto made = std::make_shared<ClassInfo>();
    Declare<R> d(*made);
    R::declare(d);
    return made;
  }();
  return info;
}

// A member's entry in the codec table, with what the entry needs to know of it.
template <class M>
FieldInfo describeField(std::string name, Visibility v) {
  FieldInfo f;
  f.name = std::move(name);
  f.visibility = v;
  if constexpr (requires { FieldTypeOf<M>::get(); }) {
    f.type = &FieldTypeOf<M>::get();
  } else if constexpr (std::is_enum_v<M>) {
    static_assert(sizeof(M) == sizeof(int), "enumerations are stored as 32-bit integers");
    f.type = &fieldtypes::enumeration;
  } else if constexpr (std::is_base_of_v<RefBase, M>) {
    f.type = &fieldtypes::component;
    f.refType = typeid(typename RefTarget<M>::type);
  } else if constexpr (List<M>) {
    using E = typename M::value_type;
    f.type = &fieldtypes::list;
    f.list = &listStorage<E>();
    if constexpr (Record<E>) {
      auto e = std::make_shared<FieldInfo>();
      e->name = f.name;
      e->type = &fieldtypes::record;
      e->record = recordInfo<E>();
      f.element = std::move(e);
    } else {
      f.element = std::make_shared<FieldInfo>(describeField<E>(f.name, v));
    }
  } else {
    static_assert(sizeof(M) == 0, "no field type for this member");
  }
  return f;
}

// ---------------------------------------------------------------------------------------------
// The registry

// Every component class, by name. Components are made only through it, so each knows its class.
class Registry {
 public:
  static Registry& instance();

  template <class T>
  void add(std::string name, bool hostOwned = false) {
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(name);
    info->hostOwned = hostOwned;
    info->family = family_;
    info->type = typeid(T);
    info->make = [] { return std::unique_ptr<Component>(new T()); };
    // A hook the class (or a base between it and Component) overrides names that class's member.
    using Hook = void (Component::*)();
    info->hasPhysicsStep = !std::is_same_v<decltype(&T::onPhysicsStep), Hook>;
    info->hasFrame = !std::is_same_v<decltype(&T::onFrame), Hook>;
    info->hasGui = !std::is_same_v<decltype(&T::onGui), Hook>;
    using TriggerHook = void (Component::*)(Collider&);
    info->hasTriggerHooks = !std::is_same_v<decltype(&T::onTriggerEnter), TriggerHook> ||
                            !std::is_same_v<decltype(&T::onTriggerStay), TriggerHook> ||
                            !std::is_same_v<decltype(&T::onTriggerLeave), TriggerHook>;
    info->declaration_ = [](ClassInfo& i) {
      Declare<T> d(i);
      T::declare(d);
    };
    insert(std::move(info));
  }

  // The classes added from now on belong to this family (`about` says what the family does); an
  // empty name ends the last family.
  void family(std::string name, std::string title, std::string about);
  const std::vector<FamilyInfo>& families() const { return families_; }

  // A class, declared in full: its fields, operations and texts.
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index t) const;
  // Every class, by name, each declared in full.
  const std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& all() const;
  std::unique_ptr<Component> make(const ClassInfo& info) const { return info.make(); }
  // A fresh start of the program: every class-wide field takes its start value again.
  void restartClassFields() const;

 private:
  void insert(std::unique_ptr<ClassInfo> info);
  static const ClassInfo* declared(ClassInfo* info);
  std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
  std::map<std::type_index, ClassInfo*> byType_;
  std::vector<FamilyInfo> families_;
  std::string family_;
};

// ---------------------------------------------------------------------------------------------
// Calling operations, registering every class

// Calls an operation on the first component of that class on the object. When none has it, the
// host's error line goes to the log (unless `quiet`) and the result is false.
bool callOperation(SceneObject& target, std::string_view className, std::string_view op, const Arg& arg, bool quiet = false);
// Calls the operation on every component of the object that has one of that name (without an
// argument, only those that take none). When none has it, the host's error line goes to the log
// (unless `quiet`) and the result is false.
bool sendOperation(SceneObject& target, std::string_view op, const Arg& arg, bool quiet = false);

// Registers every component class: the host's own and each family's. Safe to call more than once.
void registerAllClasses();

}  // namespace mk
