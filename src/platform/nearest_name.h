#pragma once
// The name a misspelt one most likely meant: refusals and `check` say "did you mean ...?" with it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

// The known name nearest `given` by the edits a person makes when typing one (a letter left out, one
// too many, one changed, two swapped, another case), when it is near enough to be what was meant;
// the first of the nearest in `known`'s order.
std::optional<std::string> nearestName(std::string_view given, const std::vector<std::string>& known);
// " (did you mean 'name'?)" with that name, or "" when none is near.
std::string didYouMean(std::string_view given, const std::vector<std::string>& known);

}  // namespace mk
