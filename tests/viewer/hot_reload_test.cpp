// The viewer's watch over a game's files: another program's change to any of them is found, its
// own save is not, and a file renamed away or made a loop of links is a change, never a failure.
#include "viewer/hot_reload.h"

#include "host/level/game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace mk::viewer {
namespace {

namespace fs = std::filesystem;

TEST(FileWatch, FindsEveryChangeButTheViewersOwnSave) {
  const fs::path dir = fs::temp_directory_path() / ("mk_watch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Game game;
  game.file = dir / "game.json";
  for (const char* name : {"a.json", "b.json"}) game.scenes.push_back({name, dir / name, nullptr, nullptr});
  for (const fs::path& f : {game.file, game.scenes[0].path, game.scenes[1].path}) std::ofstream(f) << "{}";
  FileWatch watch;
  watch.watch(game);
  auto changedLater = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the quarter second between looks
    return watch.changed();
  };
  EXPECT_TRUE(changedLater().empty());

  // The editor saves a, another program b: only b is a change.
  const fs::path a = game.scenes[0].path, b = game.scenes[1].path;
  std::ofstream(a, std::ios::trunc) << "{ \"name\": \"saved\" }";
  watch.took(a, stampOf(a));
  std::ofstream(b, std::ios::trunc) << "{ \"name\": \"theirs\" }";
  EXPECT_EQ(changedLater(), std::vector<fs::path>{b});
  // Watching the game again keeps what was last seen: a change since is still found.
  std::ofstream(a, std::ios::trunc) << "{ \"name\": \"theirs too\" }";
  watch.watch(game);
  EXPECT_EQ(changedLater(), std::vector<fs::path>{a});

  fs::rename(a, dir / "away.json");
  EXPECT_EQ(changedLater(), std::vector<fs::path>{a});
  fs::create_symlink(a.filename(), a);  // a link to itself
  EXPECT_TRUE(changedLater().empty()) << "missing, then a loop: no file either way";
  fs::remove(a);
  fs::rename(dir / "away.json", a);
  EXPECT_EQ(changedLater(), std::vector<fs::path>{a});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mk::viewer
