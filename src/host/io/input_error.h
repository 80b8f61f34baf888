#pragma once
// Bad input (level data, scenarios, stored settings): the file, the place of the fault and what
// would be right.
#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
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

// When `error` (an errno value) says that the program ran short of what the system gives it (file
// descriptors, memory) rather than that a file is at fault, the words that say so; else nothing.
std::optional<std::string> shortOf(int error);
// Why a file could not be opened, read or written: shortOf's words, else the system's.
std::string reasonOf(int error);

// The JSON pointer `pointer` of a scene's level data, each object named by its id and each
// component by its type: "/objects/15/components/0/isLoked" reads
// "objects[door]/components[DoorScript]/isLoked". Empty when that names nothing the pointer does not.
std::string namedPlace(const nlohmann::json& scene, std::string_view pointer);
// The same over any document's values: a `Node` offers isArray(), item(index) and member(key) (each
// an optional Node) and text(key) (an optional string: the object's string under that key).
template <class Node>
std::string namedPlaceIn(const Node& scene, std::string_view pointer);

template <class Node>
std::string namedPlaceIn(const Node& scene, std::string_view pointer) {
  std::string out, lastKey;
  std::optional<Node> node = scene;
  bool named = false;
  std::size_t pos = 1;
  while (!pointer.empty() && pos <= pointer.size()) {
    const std::size_t next = std::min(pointer.find('/', pos), pointer.size());
    const std::string_view raw = pointer.substr(pos, next - pos);
    std::string step;  // unescaped: "~0" is '~', "~1" is '/'
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const bool escape = raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1');
      step += escape ? (raw[++i] == '0' ? '~' : '/') : raw[i];
    }
    pos = next + 1;
    std::string shown(raw);
    bool byName = false;
    if (node && node->isArray()) {
      std::size_t i = 0;
      const auto [end, ec] = std::from_chars(step.data(), step.data() + step.size(), i);
      node = ec == std::errc() && end == step.data() + step.size() ? node->item(i) : std::nullopt;
      const char* name = lastKey == "objects" || lastKey == "children" ? "id" : lastKey == "components" ? "type" : nullptr;
      if (node && name)
        if (const std::optional<std::string> s = node->text(name); s && !s->empty()) {
          // A name holding the brackets' own characters would read ambiguously, and a very long one
          // would bury the message: it keeps its index.
          if (s->find_first_of("[]/") == std::string::npos && s->size() <= 64) {
            shown = *s;
            byName = named = true;
          }
        }
      out += byName ? "[" + shown + "]" : "/" + shown;
    } else {
      node = node ? node->member(step) : std::nullopt;
      if (!out.empty()) out += '/';
      out += shown;
    }
    lastKey = std::move(step);
  }
  return named ? out : std::string();
}

}  // namespace mk
