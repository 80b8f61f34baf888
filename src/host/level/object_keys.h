#pragma once
// An object's own keys in level data (everything but its components' fields), one row each: how the
// loader reads it, what the writer writes and leaves out, what a copy takes, how the inspector shows
// it, how the editor changes it and what the schema says of it. The loader, the scene writer, copies,
// the editor, the viewer's inspector and the schema all read this table; a new key is a new row.
#include "host/level/level_value.h"

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

class SceneObject;

// The longest id level data may give an object, in bytes. An id is a name an author writes; each
// copy of an object carries its id too, so that a long one would be multiplied by every copy.
constexpr std::size_t kMaxIdBytes = 256;

// Where a refused value is told; `pointer` goes on from the key ("" is the key itself).
class KeyRefusal {
 public:
  [[noreturn]] virtual void fail(const std::string& pointer, const std::string& reason) const = 0;

 protected:
  ~KeyRefusal() = default;
};

// How the editor changes a key.
enum class KeyEdit : std::uint8_t {
  Live,       // on the live object, so that what edit-mode hooks did to the rest stays
  LevelData,  // in the scene's level data, which is checked as the loader checks it and opened again
  Shape,      // by adding and removing (the id, components, children); never set
};

// The inspector's widget for a key.
enum class KeyWidget : std::uint8_t { None, Text, Choice, Toggle, Vector, Collider, Body, Look, Rect };

struct ObjectKey {
  std::string_view name;
  KeyEdit edit;
  KeyWidget widget;
  std::string_view section;               // the inspector's group ("" for the top)
  std::vector<std::string_view> choices;  // a Choice or Body widget's names
  // The key's value in the JSON Schema of level data (`missionkit schema`); "#/$defs/NAME" refers to
  // the schema's shared parts: "object", "component", "collider", "colour".
  nlohmann::ordered_json (*schema)();
  // Reads the level data's value onto an object being built, or (`live`) one being edited. Null
  // for the keys the scene reader builds itself: the id, components and children.
  void (*read)(const LevelValue& v, SceneObject& o, const KeyRefusal& refuse, bool live);
  // The value the object holds, as the writer writes it (null: the key is left out). Null for
  // the keys the host keeps nothing of, which the writer keeps as the file gave them.
  nlohmann::ordered_json (*state)(const SceneObject& o);
  // What an object of this id has when the key is left out: the writer leaves out this value.
  nlohmann::ordered_json (*fallback)(const std::string& id);
  // Gives a copy the original's value; null for what a copy does not take from here.
  void (*copy)(const SceneObject& from, SceneObject& to);
};

// Every own key, in the order the writer adds keys an object did not have.
std::span<const ObjectKey> objectKeys();
// The row of `name`, or null for a key objects do not have.
const ObjectKey* objectKey(std::string_view name);

}  // namespace mk
