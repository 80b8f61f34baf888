/*
 * Looks up scenes by name and settings by key; a miss yields -1, an empty string or the caller's
 * fallback.
 */
#include "host/game.h"

namespace mk {

int Game::indexOf(std::string_view sceneName) const {
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].name == sceneName) return static_cast<int>(i);
  return -1;
}

std::string Game::setting(std::string_view key) const {
  auto it = settings.find(key);
  if (it == settings.end()) return {};
  // dump() would keep a string's quotes; the number 5 gives "5".
  return it->is_string() ? it->get<std::string>() : it->dump();
}

bool Game::flag(std::string_view key, bool fallback) const {
  auto it = settings.find(key);
  return it != settings.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace mk
