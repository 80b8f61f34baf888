#pragma once
// Level data and scenario files as JSON: only regular files of a bounded size, nested no deeper than a
// bound, and every refusal naming the file (with the line and the column where there is one).
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace mk {

// Why a level or scenario file cannot be read at all (not there, not a regular file, too large), or nothing.
std::optional<std::string> unreadable(const std::filesystem::path& file);
// Reads a JSON file; a syntax error names the file, the line and the column.
nlohmann::json readJsonFile(const std::filesystem::path& file);
// The same, keeping the file's key order (for writing it back).
nlohmann::ordered_json readOrderedJsonFile(const std::filesystem::path& file);

}  // namespace mk
