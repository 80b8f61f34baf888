#pragma once
// Declared fields as JSON: what `field` expectations compare and what `missionkit classes` shows.
#include "platform/declare.h"

#include <nlohmann/json.hpp>

namespace mk {

// The value at `address` of a field of that declaration: references as object ids (null when
// missing), enumerations by member name, text styles as objects, event hooks as their listeners.
nlohmann::json fieldToJson(const FieldInfo& f, const void* address);
nlohmann::json fieldToJson(const StaticFieldInfo& f);  // a class-wide field's value now
// A class's declaration with the defaults of a new instance and what each part is for, for level
// designers and tools.
nlohmann::ordered_json describeClass(const ClassInfo& info);
// A minimal piece of level data that uses the class: the one its declaration gives, else one made
// from its tags, trigger volume and needed components (a JSON array of scene objects).
nlohmann::ordered_json exampleFor(const ClassInfo& info);

}  // namespace mk
