/*
 * Polls the game and scene files: watch() stamps them, and changed() compares against those stamps
 * and keeps the new ones, so a change is reported once.
 */
#include "viewer/hot_reload.h"

namespace mk::viewer {

namespace fs = std::filesystem;

FileWatch::Stamp FileWatch::stampOf(const fs::path& file) {
  std::error_code ec;
  Stamp s;
  s.time = fs::last_write_time(file, ec);
  // A missing file gets the default stamp, so deleting it and bringing it back both count as
  // changes.
  if (ec) return {};
  s.size = fs::file_size(file, ec);
  s.exists = !ec;
  return s;
}

void FileWatch::watch(const Game& game) {
  stamps_.clear();
  stamps_[game.file] = stampOf(game.file);
  for (auto& s : game.scenes) stamps_[s.path] = stampOf(s.path);
}

std::vector<fs::path> FileWatch::changed() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return {};
  next_ = now + std::chrono::milliseconds(250);
  std::vector<fs::path> out;
  for (auto& [file, stamp] : stamps_) {
    const Stamp s = stampOf(file);
    if (s == stamp) continue;
    stamp = s;
    out.push_back(file);
  }
  return out;
}

}  // namespace mk::viewer
