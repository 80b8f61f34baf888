#pragma once
// Bad input (level data, scenarios, stored settings): the file, the place of the fault and what
// would be right.
#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace mk {

class InputError : public std::runtime_error {
 public:
  // `names` is the place as an author reads it (object ids for indexes), shown beside the JSON
  // pointer when it says more than the pointer does.
  InputError(std::string file, std::string pointer, std::string reason, std::string names = {});
  std::string file, pointer, reason, names;
};

// The JSON pointer `pointer` of a scene's level data, each object named by its id and each
// component by its type: "/objects/15/components/0/isLoked" reads
// "objects[door]/components[DoorScript]/isLoked". Empty when that names nothing the pointer does not.
std::string namedPlace(const nlohmann::json& scene, std::string_view pointer);

}  // namespace mk
