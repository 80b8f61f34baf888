// The game file: its settings and its scene list, each scene read and checked as it is loaded.
#include "host/level/game.h"
#include "host/level/json_file.h"
#include "host/level/json_text.h"
#include "host/level/loader.h"
#include "platform/address.h"
#include "platform/field_codec.h"
#include "platform/nearest_name.h"
#include "platform/settings.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <new>

namespace mk {

using nlohmann::json;

namespace {

// The scene's name: the one its file gives, else `fallback`.
std::string sceneName(const json& doc, std::string fallback) {
  // A name that is missing or not a string is no error here: the fallback is used.
  if (doc.is_object())
    if (auto it = doc.find("name"); it != doc.end() && it->is_string()) return it->get<std::string>();
  return fallback;
}

// Builds the scene with the same code that loads it, on a host that offers nothing; the build is
// kept for the first world that starts there.
void build(Game& game, std::size_t index, std::vector<LevelWarning>* warnings, const ParsedText* parsed = nullptr) {
  // Built before `game.built` is touched, so a scene that throws leaves the game's list as it was.
  auto built = std::make_shared<BuiltScene>(game.scenes[index], warnings, parsed);
  // Sized for all the scenes at once, so that a slot's position is the build index; slots not
  // built yet are null.
  game.built.resize(game.scenes.size());
  game.built[index] = std::move(built);
}

// A setting of the game file: one the game reads (platform/settings.h), of its kind.
void checkSetting(const std::string& key, const json& v, const std::string& file) {
  const std::string at = "/settings" + pointerStep(key);
  // Null for a key that is no setting. The list of known names is put together only then, for the
  // message.
  const GameSetting* s = gameSetting(key);
  if (!s) {
    std::vector<std::string> known;
    for (const GameSetting& g : gameSettings()) known.emplace_back(g.name);
    throw InputError(
        file, at,
        fmt::format("unknown setting '{}'{} (the settings are {})", key, didYouMean(key, known), fmt::join(known, ", ")));
  }
  switch (s->kind) {
    // The string test comes first, because get<std::string>() throws the JSON library's own error
    // on another kind.
    case SettingKind::Address:
      if (!v.is_string() || !isWebAddress(v.get<std::string>()))
        throw InputError(file, at, "an address setting is an http:// or https:// address with a host");
      return;
    case SettingKind::Text:
      if (!v.is_string()) throw InputError(file, at, fmt::format("must be a string, found {}", kindOf(v)));
      return;
    case SettingKind::Flag:
      if (!v.is_boolean()) throw InputError(file, at, fmt::format("must be true or false, found {}", kindOf(v)));
      return;
  }
}

}  // namespace

TopKeys sceneKeys(const std::filesystem::path& file) {
  // `file` is captured by value: the returned function outlives this call and its argument.
  return [file](const json& keys) {
    for (auto& [k, v] : keys.items())
      if (k != "name" && k != "objects")
        throw InputError(file.string(), pointerStep(k), fmt::format("unknown key '{}' (a scene has \"name\" and \"objects\")", k));
  };
}

void checkScene(json scene, const std::string& file, std::vector<LevelWarning>* warnings) {
  SceneFile sf;
  // The name is read before the document is moved away below.
  sf.name = sceneName(scene, "scene");
  sf.path = file;
  sf.given = std::make_shared<const json>(std::move(scene));
  // The constructor does the checking, and throws on a bad scene; the built scene itself is
  // dropped at the end of the function.
  BuiltScene checked(sf, warnings);
}

std::shared_ptr<const Game> loadGame(const std::filesystem::path& gameFile, std::vector<LevelWarning>* warnings) {
  const std::string file = gameFile.string();
  // Used twice: handed to the reader, which can refuse a large file by its top keys before parsing
  // it, and called again below on the finished document.
  const auto knownKeys = [&](const json& keys) {
    for (auto& [k, v] : keys.items())
      if (k != "name" && k != "settings" && k != "scenes")
        throw InputError(file, pointerStep(k),
                         fmt::format("unknown key '{}'{} (a game file has \"name\", \"settings\" and \"scenes\")", k,
                                     didYouMean(k, {"name", "settings", "scenes"})));
  };
  json doc = readJsonFile(gameFile, knownKeys);
  auto game = std::make_shared<Game>();
  game->file = gameFile;
  if (!doc.is_object()) throw InputError(file, "/", "a game file is an object with \"name\", \"settings\" and \"scenes\"");
  // Needed although the reader had the same function: a text that falls back to the second parser
  // comes back without its keys having been passed to it.
  knownKeys(doc);
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) throw InputError(file, "/name", "must be a string");
    game->name = doc["name"];
  }
  if (doc.contains("settings")) {
    if (!doc["settings"].is_object()) throw InputError(file, "/settings", "must be an object");
    // Every setting is checked before any is copied to the game.
    for (auto& [k, v] : doc["settings"].items()) checkSetting(k, v, file);
    game->settings = doc["settings"];
  }
  if (!doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
    throw InputError(file, "/scenes", "needs a non-empty array of scene file paths");
  std::error_code ec;
  // Links and ".." are resolved here and in each scene's path, so that the two can be compared
  // step by step.
  const auto dir = std::filesystem::weakly_canonical(std::filesystem::absolute(gameFile).parent_path(), ec);
  std::vector<std::unique_ptr<ParsedText>> parsed;  // by build index
  for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
    const std::string ptr = fmt::format("/scenes/{}", i);
    const json& p = doc["scenes"][i];
    if (!p.is_string() || p.get<std::string>().empty()) throw InputError(file, ptr, "a scene is a path string, not empty");
    const auto path = std::filesystem::weakly_canonical(dir / p.get<std::string>(), ec);
    if (ec)  // a loop of links, a folder that may not be entered: the path cannot be followed
      throw InputError(
          file, ptr,
          fmt::format("the scene file {} cannot be read ({})", (dir / p.get<std::string>()).string(), reasonOf(ec.value())));
    // With the game in /games/a, "../b/one.json" resolves to /games/b/one.json, whose relative
    // path starts with ".." and is refused, while "x/../one.json" resolves to one.json and passes.
    // A link that leads out of the folder is resolved first, so it is refused too. An absolute
    // path is refused even when it points inside.
    const auto rel = path.lexically_relative(dir);
    if (rel.empty() || *rel.begin() == ".." || std::filesystem::path(p.get<std::string>()).is_absolute())
      throw InputError(file, ptr, fmt::format("'{}' leaves the game's folder", p.get<std::string>()));
    SceneFile sf;
    sf.path = path;
    // A scene file that cannot be read at all is named by the game file's place for it.
    if (auto why = unreadable(path)) throw InputError(file, ptr, fmt::format("the scene file {} {}", path.string(), *why));
    // Only running out of memory is reworded here. An InputError from the text passes through and
    // names the scene file itself.
    try {
      sf.text = std::make_shared<const std::string>(readJsonText(path));
      // Parsed once: what checking the text parsed is what builds the scene.
      parsed.push_back(std::make_unique<ParsedText>());
      // Without a string "name" at its top, the scene is called after its file: levels/dock.json
      // becomes "dock".
      sf.name = checkJsonText(*sf.text, path, "name", parsed.back().get(), sceneKeys(path)).value_or(path.stem().string());
    } catch (const std::bad_alloc&) {
      throw InputError(file, ptr,
                       fmt::format("the scene file {} cannot be read: the program ran out of memory (a limit such as "
                                   "ulimit -v, or the machine's)",
                                   path.string()));
    }
    // Names must be unique, as indexOf returns the first match and a second scene of that name
    // could never be found.
    if (game->indexOf(sf.name) >= 0) throw InputError(file, ptr, fmt::format("a second scene named '{}'", sf.name));
    game->scenes.push_back(std::move(sf));
  }
  // A second pass, so that a bad path, invalid JSON or a repeated name anywhere in the list is
  // reported before time goes into building any scene.
  for (std::size_t i = 0; i < game->scenes.size(); ++i) {
    build(*game, i, warnings, parsed[i].get());
    // Frees each parsed document once its scene is built, so that they do not all stay in memory
    // until the last one.
    parsed[i].reset();
  }
  return game;
}

std::shared_ptr<const Game> gameFromScene(json scene, std::string where, json settings) {
  auto game = std::make_shared<Game>();
  game->file = where;
  // Taken as given, without checkSetting.
  game->settings = std::move(settings);
  SceneFile sf;
  sf.path = where;
  // Must come before the move on the next line, which empties `scene`.
  sf.name = sceneName(scene, "scene");
  sf.given = std::make_shared<const json>(std::move(scene));
  game->scenes.push_back(std::move(sf));
  // A null list: the warnings of this build are not collected.
  build(*game, 0, nullptr);
  return game;
}

}  // namespace mk
