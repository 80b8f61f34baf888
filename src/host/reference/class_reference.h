#pragma once
// The class reference for level authors, from the classes' declarations: one class as a reference
// entry (`missionkit classes NAME`), and the whole of it as docs/classes.md, one section per family.
#include <nlohmann/json.hpp>

#include <string>

namespace mk {

// A described class (describeClass) as text: what it is for, what its object needs, its fields with
// type, default and line, its operations, its tags and a minimal level-data example.
std::string referenceEntry(const nlohmann::ordered_json& described);
// One line per class: its name, family and the first sentence of what it is for.
std::string referenceLine(const nlohmann::ordered_json& described);
// docs/classes.md: every family with what it does, then each of its classes.
std::string referenceMarkdown();

}  // namespace mk
