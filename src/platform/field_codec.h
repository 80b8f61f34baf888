#pragma once
// What a field type means, one entry per type: how level data gives it (and what is refused), how it
// is written back, copied into a copy of its object, compared in an expectation and named for tools.
// A declaration picks the entry from the member's C++ type; lists and lists of records are built
// from their element's entry.
#include "platform/event.h"
#include "platform/object.h"
#include "platform/types.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace mk {

struct FieldInfo;
struct ClassInfo;

// The reader's side of reading a field: refusals with their place, and the scene being read.
class FieldSource {
 public:
  [[noreturn]] virtual void fail(const std::string& pointer, const std::string& reason) const = 0;
  // An object of this scene by its id string; null reads as none.
  virtual SceneObject* reference(const nlohmann::json& v, const std::string& pointer) const = 0;
  // "Class.Operation", checked against the declarations and the target's components.
  virtual std::pair<std::string, std::string> operation(const nlohmann::json& v, const SceneObject& target,
                                                        const std::string& pointer) const = 0;
  // The object whose component is being read.
  virtual SceneObject& owner() const = 0;

 protected:
  ~FieldSource() = default;
};

// A copy's references: an object of the copied tree gives its copy, any other object itself.
using Remap = std::function<ObjectRef(const ObjectRef&)>;

// What kind of value a field type holds. The tools that treat kinds differently (the schema, the
// viewer's inspector, the linter's mends) switch over it without a default, and the build refuses a
// switch that leaves a kind out: a new kind is a build error until each of them says what it does.
enum class FieldKind : std::uint8_t {
  Integer,
  Number,
  Boolean,
  String,
  Sound,
  Picture,
  Colour,
  TextStyle,
  Vector,
  Object,
  Component,
  EventHook,
  Enumeration,
  List,
  Record,
  AnimatorEvents,
};

// How a value names an object of the scene: as an object the component acts on (shows, hides, moves,
// copies), as the carrier of a component it uses (a text, a sound source), or as the target of an
// operation it calls.
enum class Naming : std::uint8_t { Object, Component, Call };
// Each object id a value of level data names: its JSON pointer (from the value's own), the id, how.
using NamedObjects = std::function<void(const std::string& pointer, const std::string& id, Naming how)>;

// One entry of the codec table. Every column is given when an entry is made: a new type that leaves
// one out does not build.
struct FieldType {
  using Read = void (*)(const FieldInfo& f, void* dst, const nlohmann::json& v, const FieldSource& src, const std::string& pointer);
  using Write = nlohmann::json (*)(const FieldInfo& f, const void* p);
  using Copy = void (*)(const FieldInfo& f, const void* from, void* to, const Remap& remap);
  using Blank = nlohmann::json (*)(const FieldInfo& f);
  using Names = void (*)(const FieldInfo& f, const nlohmann::json& v, const std::string& pointer, const NamedObjects& visit);

  FieldType(const char* name, FieldKind kind, Read read, Write write, Copy copy, Blank blank, Names names)
      : name(name), kind(kind), read(read), write(write), copy(copy), blank(blank), names(names) {}

  const char* name;  // as tools print it
  FieldKind kind;
  Read read;
  Write write;
  Copy copy;
  // What a new element of a list of this type, or a record's field left out, starts as in level data.
  Blank blank;
  // The objects a value of level data of this type names (a value the reader refused names none).
  Names names;
};

// A list's storage, whatever its element type.
struct ListStorage {
  std::size_t (*size)(const void* list);
  void (*resize)(void* list, std::size_t n);
  void* (*at)(void* list, std::size_t i);
};

enum class Visibility { Public, Private };

// What an empty reference (or empty text, sound, list) does to the component: unsaid; fine (it has
// a meaning of its own); or a step of the component is skipped, which `check` reports.
enum class Empty : std::uint8_t { Unsaid, Fine, Skips };

struct FieldInfo {
  std::string name;
  const FieldType* type = nullptr;
  Visibility visibility = Visibility::Public;
  std::type_index refType = typeid(void);  // a component reference: the referenced component class
  std::vector<std::string> enumNames;      // an enumeration: member names, in value order
  // The field in an instance of its class: a Component* for a component, the record's own address.
  std::function<void*(void*)> at;
  const ListStorage* list = nullptr;         // a list: its storage,
  std::shared_ptr<const FieldInfo> element;  // and what each element is
  std::shared_ptr<const ClassInfo> record;   // a record: its declared fields
  // What the field is for, for level authors and their tools (`missionkit classes`, the schema,
  // `check`): a line, the unit of a number, and for a reference what an empty one means.
  std::string doc;
  std::string unit;  // "s", "units", "degrees", "units/s"; empty for none
  Empty ifEmpty = Empty::Unsaid;
  std::string ifEmptyDoc;
  bool switchTarget = false;  // one of the objects the class switches on or off (switching.h)
  // What `check` reads of a value: a string that names a scene of the game, or a tag; an object
  // whose components must include `targetNeeds` (when the field `targetNeededBy` is set, if named);
  // an operation name sent to the object in the field `operationTo`.
  bool namesScene = false, namesTag = false, namesBuildIndex = false;
  std::string targetNeeds, targetNeededBy, operationTo;

  void* address(Component& c) const { return at(static_cast<void*>(&c)); }
  const void* address(const Component& c) const { return at(const_cast<void*>(static_cast<const void*>(&c))); }
  std::string typeName() const;  // "integer", "list of picture", "list of records"
};

// The codec table's entries for the plain types.
namespace fieldtypes {
extern const FieldType integer, number, boolean, string, sound, picture, colour, textStyle, vector, object, component, eventHook,
    enumeration, list, record;
}

// Which entry reads a member of type M; a header that brings its own type adds a specialization.
template <class M>
struct FieldTypeOf;
template <>
struct FieldTypeOf<int> {
  static const FieldType& get() { return fieldtypes::integer; }
};
template <>
struct FieldTypeOf<float> {
  static const FieldType& get() { return fieldtypes::number; }
};
template <>
struct FieldTypeOf<bool> {
  static const FieldType& get() { return fieldtypes::boolean; }
};
template <>
struct FieldTypeOf<std::string> {
  static const FieldType& get() { return fieldtypes::string; }
};
template <>
struct FieldTypeOf<Sound> {
  static const FieldType& get() { return fieldtypes::sound; }
};
template <>
struct FieldTypeOf<Picture> {
  static const FieldType& get() { return fieldtypes::picture; }
};
template <>
struct FieldTypeOf<Color> {
  static const FieldType& get() { return fieldtypes::colour; }
};
template <>
struct FieldTypeOf<TextStyle> {
  static const FieldType& get() { return fieldtypes::textStyle; }
};
template <>
struct FieldTypeOf<Vec3> {
  static const FieldType& get() { return fieldtypes::vector; }
};
template <>
struct FieldTypeOf<ObjectRef> {
  static const FieldType& get() { return fieldtypes::object; }
};
template <>
struct FieldTypeOf<EventHook> {
  static const FieldType& get() { return fieldtypes::eventHook; }
};

template <class E>
const ListStorage& listStorage() {
  static const ListStorage s{
      [](const void* l) { return static_cast<const std::vector<E>*>(l)->size(); },
      [](void* l, std::size_t n) { static_cast<std::vector<E>*>(l)->resize(n); },
      [](void* l, std::size_t i) -> void* { return &(*static_cast<std::vector<E>*>(l))[i]; },
  };
  return s;
}

// "/" and a key as a JSON pointer writes it: "~" as "~0", "/" as "~1".
std::string pointerStep(std::string_view key);

// A JSON number that an int holds; one that a float holds (a finite float, that is).
bool fitsInt(const nlohmann::json& v);
bool fitsFloat(const nlohmann::json& v);

// What a refusal says was found: "null", "a string", "an array", ...
const char* kindOf(const nlohmann::json& v);

// The value at `p` of a field of that declaration as JSON, as level data writes it and `field`
// expectations, `missionkit classes` and the viewer read it: references as object ids (null when
// missing), enumerations by member name, text styles as objects, event hooks as their listeners.
nlohmann::json fieldValue(const FieldInfo& f, const void* p);
// A float as the shortest decimal that reads back as the same float (0.3, not 0.30000001192092896).
nlohmann::json floatJson(float f);
// Two numbers within `tolerance` of each other, or two other values exactly equal.
bool near(const nlohmann::json& a, const nlohmann::json& b, double tolerance);
// A `field` expectation: numbers within `tolerance`, everything else exactly, lists and records
// element by element.
bool fieldMatches(const nlohmann::json& want, const nlohmann::json& found, double tolerance);
// Copies one declared field of a component; references into the copied tree point into the copy.
void copyField(const FieldInfo& f, const Component& from, Component& to, const Remap& remap);
// The objects a field's value in level data names, by its type's entry; `pointer` is the value's own.
void namedObjects(const FieldInfo& f, const nlohmann::json& v, const std::string& pointer, const NamedObjects& visit);

}  // namespace mk
