#pragma once
// Declared classes described as JSON: what `missionkit classes` shows.
#include "platform/declare.h"

#include <nlohmann/json.hpp>

namespace mk {

// A class's declaration with the defaults of a new instance and what each part is for, for level
// designers and tools.
nlohmann::ordered_json describeClass(const ClassInfo& info);
// A minimal piece of level data that uses the class: the one its declaration gives, else one made
// from its tags, trigger volume and needed components (a JSON array of scene objects).
nlohmann::ordered_json exampleFor(const ClassInfo& info);

}  // namespace mk
