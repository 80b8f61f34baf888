#pragma once
// A JSON file changed to a new value the way its author would change it by hand: a value that
// changed is rewritten where it stands, a key or an element that went is cut out with its comma,
// and a new one is written after its neighbours in the file's own style (its indentation, its
// spacing, arrays of numbers on one line or one number a line). Every other byte stays as it was:
// the order of keys, the spelling of numbers that did not change, blank lines, line endings.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace mk {

// `text` with the value `after`; the same bytes when `after` is the value `text` already holds.
// `text` is JSON that nlohmann's parser accepts (std::invalid_argument when it is not).
std::string keepingLayout(std::string_view text, const nlohmann::ordered_json& after);

}  // namespace mk
