/*
 * Compares each file's stamp on disk with the one last seen: watch() sets which files count,
 * changed() reports differences and took() marks the viewer's own write as seen.
 */
#include "viewer/hot_reload.h"

namespace mk::viewer {

namespace fs = std::filesystem;

void FileWatch::watch(const Game& game) {
  // Built aside because keep() still reads the old stamps; replacing the map whole drops files
  // that the game no longer names.
  std::map<fs::path, std::optional<FileStamp>> now;
  auto keep = [&](const fs::path& file) {
    auto it = stamps_.find(file);
    now[file] = it != stamps_.end() ? it->second : stampOf(file);
  };
  keep(game.file);
  for (auto& s : game.scenes) keep(s.path);
  stamps_ = std::move(now);
}

std::vector<fs::path> FileWatch::changed() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return {};
  next_ = now + std::chrono::milliseconds(250);
  std::vector<fs::path> out;
  for (auto& [file, stamp] : stamps_) {
    const std::optional<FileStamp> s = stampOf(file);
    if (s == stamp) continue;
    stamp = s;
    out.push_back(file);
  }
  return out;
}

void FileWatch::took(const fs::path& file, const std::optional<FileStamp>& written) {
  if (auto it = stamps_.find(file); it != stamps_.end() && written) it->second = written;
}

}  // namespace mk::viewer
