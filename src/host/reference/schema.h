#pragma once
// A JSON Schema (draft 2020-12) of level data and scenarios, made from the classes' declarations and
// the runner's tables, so that an editor completes and checks them as they are typed.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace mk {

// The kinds of file the schema describes: "game", "scene", "scenario".
const std::vector<std::string>& schemaKinds();
// The schema of one kind of file, or with an empty kind of any of them (told apart by their keys:
// "scenes" makes a game file, "objects" a scene file, anything else a scenario).
nlohmann::ordered_json levelDataSchema(std::string_view kind = {});

}  // namespace mk
