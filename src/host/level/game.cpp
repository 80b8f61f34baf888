/*
 * Answers questions about a loaded game: the document or objects of a scene, the build index of a
 * name, and settings with a fallback.
 */
#include "host/level/game.h"

#include "host/level/json_file.h"

namespace mk {

std::shared_ptr<const nlohmann::json> SceneFile::document() const {
  // A given document is shared; one made from text is parsed again at every call, so callers
  // should keep the result.
  if (given) return given;
  return std::make_shared<const nlohmann::json>(text ? parseJsonText(*text, path) : nlohmann::json());
}

void SceneFile::forEachObject(const std::function<bool(std::string_view id, bool hasComponents)>& wanted,
                              const std::function<void(const nlohmann::json& object)>& visit) const {
  if (given) forEachLevelObject(*given, wanted, visit);
  else if (text) forEachLevelObject(*text, path, wanted, visit);
}

int Game::indexOf(std::string_view sceneName) const {
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].name == sceneName) return static_cast<int>(i);
  return -1;
}

std::string Game::setting(std::string_view key) const {
  auto it = settings.find(key);
  if (it == settings.end()) return {};
  // A value that is not a string comes back as its JSON text: true gives "true".
  return it->is_string() ? it->get<std::string>() : it->dump();
}

bool Game::flag(std::string_view key, bool fallback) const {
  auto it = settings.find(key);
  // Only a JSON boolean counts; the string "true" gives `fallback`.
  return it != settings.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace mk
