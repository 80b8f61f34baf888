#pragma once
// Level data read from simdjson's document a value at a time, each value as nlohmann's parser
// gives it, so that a large scene is never held as one nlohmann document (json_file.cpp).
#include "host/level/level_value.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>

namespace mk {

// A text as simdjson parsed it; no root when simdjson refused it.
struct ParsedText {
  simdjson::dom::document doc;
  std::optional<simdjson::dom::element> root;
};

// Parses the text with simdjson into `doc`; false when it refuses it (too deep, or what
// parseJsonText reads again with nlohmann's parser, which words the refusal or accepts it).
bool parseFast(simdjson::dom::document& doc, const std::string& text, simdjson::dom::element& root);
// A value as nlohmann's parser gives it: integers from 0 up unsigned, below 0 signed; a key given
// twice keeps its last value.
nlohmann::json toJson(simdjson::dom::element e);
// An object's members so, leaving out the key `leaveOut` (none when empty).
nlohmann::json membersOf(simdjson::dom::object o, std::string_view leaveOut = {});
// The value an object holds under `key` as nlohmann keeps it (the last one given), or nothing.
std::optional<simdjson::dom::element> lastMember(simdjson::dom::object o, std::string_view key);
// A value of the text as the key readers read it, and back.
LevelValue textValue(simdjson::dom::element e);
simdjson::dom::element elementOf(const LevelValue& v);

}  // namespace mk
