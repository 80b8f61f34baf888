#pragma once
// Level data and scenario files as JSON: only regular files of a bounded size, nested no deeper than a
// bound, and every refusal naming the file (with the line and the column where there is one).
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mk {

// Why a level or scenario file cannot be read at all (not there, not a regular file, too large), or nothing.
std::optional<std::string> unreadable(const std::filesystem::path& file);
// A look at a document's top before the document is built: the keys of the object at its top, each
// with a null value, for a reader that refuses an unknown one (by throwing) before the rest of a
// large file costs many times its size in memory.
using TopKeys = std::function<void(const nlohmann::json& keys)>;

// A scene's keys: "name" and "objects" (InputError naming `file` for another), as its reader has them.
TopKeys sceneKeys(const std::filesystem::path& file);

// Reads a JSON file; a syntax error names the file, the line and the column.
nlohmann::json readJsonFile(const std::filesystem::path& file, const TopKeys& top = {});
// The same in two halves: the file's text (refused as readJsonFile refuses a file it cannot read),
// and that text parsed as readJsonFile parses it, `file` naming it in refusals.
std::string readJsonText(const std::filesystem::path& file);
nlohmann::json parseJsonText(const std::string& text, const std::filesystem::path& file, const TopKeys& top = {});
// The text checked as parseJsonText checks it (the same refusals), and the string its top level
// holds under `key` when it is an object with one, without building the document. simdjson's
// document of it is left in `parsed` when given, for what reads the text next (json_text.h).
struct ParsedText;
std::optional<std::string> checkJsonText(const std::string& text, const std::filesystem::path& file, std::string_view key,
                                         ParsedText* parsed = nullptr, const TopKeys& top = {});

// Each object of a scene's level data given as text, nested ones too, parents first, as a document
// of its own without its "children"; the scene is never built as one document. `wanted` is asked
// first with the object's id ("" when it has none) and whether it has "components": only an object
// it wants is built and handed to `visit`. The text is one that parseJsonText accepts.
void forEachLevelObject(const std::string& text, const std::filesystem::path& file,
                        const std::function<bool(std::string_view id, bool hasComponents)>& wanted,
                        const std::function<void(const nlohmann::json& object)>& visit);
// The same over a document (whose objects are handed on with their "children").
void forEachLevelObject(const nlohmann::json& scene, const std::function<bool(std::string_view id, bool hasComponents)>& wanted,
                        const std::function<void(const nlohmann::json& object)>& visit);
// The same, keeping the file's key order (for writing it back), from the file or from its text.
nlohmann::ordered_json readOrderedJsonFile(const std::filesystem::path& file);
nlohmann::ordered_json parseOrderedJsonText(const std::string& text, const std::filesystem::path& file);

}  // namespace mk
