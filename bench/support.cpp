/*
 * Builds benchmark levels as JSON and turns them into running worlds. A scene goes either straight
 * to a game in memory or through a temporary folder, when reading the files is part of what is
 * timed. Either way the loaded game ends in a Level, which starts it with its own store and
 * recorder.
 */
#include "bench/support.h"

#include "platform/declare.h"

#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace mk::bench {

namespace {
constexpr float kSpacing = 5;
// The game's classes, before any benchmark reads level data (as the program's main does).
const bool kClassesRegistered = (registerAllClasses(), true);

void writeJson(const std::filesystem::path& file, const nlohmann::json& doc) {
  std::ofstream out(file);
  out << doc.dump();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}
}  // namespace

nlohmann::json rowScene(int objects, int volumes) {
  nlohmann::json crowd = nlohmann::json::array();
  for (int i = 0; i < objects; ++i) {
    nlohmann::json o = {{"id", fmt::format("o{}", i)}};
    if (i % 10 == 0) o["tag"] = "Flesh";
    crowd.push_back(std::move(o));
  }
  nlohmann::json row = nlohmann::json::array();
  // Centres lie at 5, 10, 15 and so on; a box 4 wide makes the first span 3 to 7 and leaves gaps
  // of 1, so volumes never overlap each other.
  for (int i = 0; i < volumes; ++i)
    row.push_back({{"id", fmt::format("v{}", i)},
                   {"position", {kSpacing * static_cast<float>(i + 1), 1, 0}},
                   {"collider", {{"box", {4, 4, 2}}, {"trigger", true}}}});
  nlohmann::json walker = {{"id", "walker"},
                           {"position", {0, 1, 0}},
                           {"body", "kinematic"},
                           {"collider", {{"capsule", {{"radius", 0.4}, {"height", 1.8}}}}}};
  return {{"name", "row"}, {"objects", {walker, {{"id", "crowd"}, {"children", crowd}}, {{"id", "volumes"}, {"children", row}}}}};
}

// One spacing past the last centre: 20 volumes end at 100, so the length is 105.
float rowLength(int volumes) { return kSpacing * static_cast<float>(volumes + 1); }

GameFolder::GameFolder(const nlohmann::json& scene) {
  // The process id keeps concurrent runs apart, the counter folders within one run.
  static std::atomic<int> made{0};
  dir_ = std::filesystem::temp_directory_path() / fmt::format("mk_bench_{}_{}", ::getpid(), made++);
  std::filesystem::create_directories(dir_ / "scenes");
  writeJson(dir_ / "scenes" / "level.json", scene);
  gameFile_ = dir_ / "game.json";
  writeJson(gameFile_, {{"name", "Bench"}, {"scenes", {"scenes/level.json"}}});
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
GameFolder::~GameFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

Level::Level(std::shared_ptr<const Game> game, int buildIndex) {
  registerAllClasses();
  // Class-wide fields outlive a world, so they are reset before the next one is built.
  Registry::instance().restartClassFields();
  world = std::make_unique<World>(std::move(game), store, recorder);
  world->start(buildIndex);
}

std::filesystem::path demoGameFile() { return std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json"; }

}  // namespace mk::bench
