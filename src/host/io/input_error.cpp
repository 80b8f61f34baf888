#include "host/io/input_error.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <utility>

namespace mk {

InputError::InputError(std::string f, std::string p, std::string r, std::string n)
    : std::runtime_error(
          fmt::format("{}{}{}{}{}{}: {}", f, p.empty() ? "" : " at ", p, n.empty() ? "" : " (", n, n.empty() ? "" : ")", r)),
      file(std::move(f)),
      pointer(std::move(p)),
      reason(std::move(r)),
      names(std::move(n)) {}

std::string namedPlace(const nlohmann::json& scene, std::string_view pointer) {
  std::string out, lastKey;
  const nlohmann::json* node = &scene;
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
    if (node && node->is_array()) {
      std::size_t i = 0;
      const auto [end, ec] = std::from_chars(step.data(), step.data() + step.size(), i);
      node = ec == std::errc() && end == step.data() + step.size() && i < node->size() ? &(*node)[i] : nullptr;
      const char* name = lastKey == "objects" || lastKey == "children" ? "id" : lastKey == "components" ? "type" : nullptr;
      if (node && name && node->is_object())
        if (auto it = node->find(name); it != node->end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
          // A name holding the brackets' own characters would read ambiguously: it keeps its index.
          const std::string& s = it->get_ref<const std::string&>();
          if (s.find_first_of("[]/") == std::string::npos) {
            shown = s;
            byName = named = true;
          }
        }
      out += byName ? "[" + shown + "]" : "/" + shown;
    } else {
      node = node && node->is_object() && node->contains(step) ? &(*node)[step] : nullptr;
      if (!out.empty()) out += '/';
      out += shown;
    }
    lastKey = std::move(step);
  }
  return named ? out : std::string();
}

}  // namespace mk
