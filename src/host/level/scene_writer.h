#pragma once
// Writes a loaded scene back as level data over the file it came from: what did not change keeps its
// key, its place and its spelling, byte for byte; what changed is written through the field codec,
// in the file's own layout.
#include "host/level/game.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mk {

class SceneObject;

// Every key and configurable field of an object as the writer sees it, children included: what
// "the same scene" compares.
nlohmann::ordered_json objectState(const SceneObject& o);

// `original` is the level data the scene was loaded from; `roots` the scene's roots now, in order.
// Throws InputError when `original` is not a scene the loader accepts.
nlohmann::ordered_json writeScene(const nlohmann::ordered_json& original, const std::vector<SceneObject*>& roots,
                                  const std::string& where = "<scene>");

// Writes the scene over `file` when that changes it, and says whether it did. A file the loader
// refuses, or a scene that would not read back, is left as it was, byte for byte (InputError).
bool saveScene(const std::filesystem::path& file, const std::vector<SceneObject*>& roots);

// saveScene in two halves, for a caller that writes several files or none: the level data that
// would replace `file` (checked to read back), or nothing when the file would not change; then
// the replacement in one step. Neither half touches the file when it throws.
std::optional<nlohmann::ordered_json> rewrittenScene(const std::filesystem::path& file, const std::vector<SceneObject*>& roots);
void replaceSceneFile(const std::filesystem::path& file, const nlohmann::ordered_json& doc);
// The text that gives `doc` in place of `file`'s: the file as its author wrote it, changed only
// where a value changed and new parts written in its style (kept_layout.h); the same text when
// nothing changed. A file that is no JSON any more is replaced by the whole document.
std::string sceneText(const std::filesystem::path& file, const nlohmann::ordered_json& doc);

}  // namespace mk
