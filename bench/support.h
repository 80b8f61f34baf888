#pragma once
// Level data for the benchmarks, made the way the tests make theirs: scenes as JSON, games as files.
#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

namespace mk::bench {

// The shape of the shared comparison level: `objects` plain objects under one parent, every tenth
// tagged "Flesh"; `volumes` box trigger volumes (4x4x2) in a row along x, 5 apart, from x=5; and a
// kinematic capsule, "walker", at the origin.
nlohmann::json rowScene(int objects, int volumes);

// The far end of rowScene's row, where the walker's walk ends.
float rowLength(int volumes);

// A game folder of one scene in the system's temporary directory, removed with the object.
class GameFolder {
 public:
  explicit GameFolder(const nlohmann::json& scene);
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  const std::filesystem::path& gameFile() const { return gameFile_; }

 private:
  std::filesystem::path dir_, gameFile_;
};

// A world of its own store and recorder, started at a scene, as a fresh start of the program.
struct Level {
  explicit Level(std::shared_ptr<const Game> game, int buildIndex = 0);
  MemoryStore store;
  Recorder recorder;
  std::unique_ptr<World> world;
};

// The demo game of the source tree.
std::filesystem::path demoGameFile();

}  // namespace mk::bench
