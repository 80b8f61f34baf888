#pragma once
// Files that change on disk while the viewer runs: the game file and its scene files, looked at a
// few times a second so that a change shows within a second of being saved.
#include "host/level/game.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

namespace mk::viewer {

class FileWatch {
 public:
  // Takes the files of the game as they stand now.
  void watch(const Game& game);
  // The files changed since they were taken (each once), looked at no more often than every
  // quarter second of real time; empty in between.
  std::vector<std::filesystem::path> changed();

 private:
  struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool exists = false;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stampOf(const std::filesystem::path& file);
  std::map<std::filesystem::path, Stamp> stamps_;
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace mk::viewer
