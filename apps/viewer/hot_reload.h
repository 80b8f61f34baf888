#pragma once
// Files that change on disk while the viewer runs: the game file and its scene files, looked at a
// few times a second so that a change shows within a second of being saved.
#include "host/io/output_file.h"
#include "host/level/game.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace mk::viewer {

class FileWatch {
 public:
  // The files of the game: those already watched keep the stamp they were last seen with (a change
  // since is still found), others are taken as they stand now.
  void watch(const Game& game);
  // The files changed since they were last seen (each once), looked at no more often than every
  // quarter second of real time; empty in between. A file that went away, or cannot be looked at
  // (a loop of links), is changed too.
  std::vector<std::filesystem::path> changed();
  // `file` as the viewer's own write left it (the editor's save): not a change, while a write of
  // anyone else's to it, or to any other file, still is.
  void took(const std::filesystem::path& file, const std::optional<FileStamp>& written);

 private:
  std::map<std::filesystem::path, std::optional<FileStamp>> stamps_;
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace mk::viewer
