/*
 * Builds a world from scene text or a game file and steps it frame by frame for a test; both ways
 * go through make, which must run before start or any call that uses the world.
 */
#include "tests/support/harness.h"

#include <filesystem>

namespace mk::testing {

namespace {
// Every test sees the game's classes registered, whether or not it makes a harness.
const bool kClassesRegistered = (registerAllClasses(), true);
}  // namespace

Harness::Harness(std::string_view sceneJson, WorldOptions options, std::map<std::string, int> stored, nlohmann::json settings) {
  make(gameFromScene(nlohmann::json::parse(sceneJson), "<test scene>", std::move(settings)), options, std::move(stored));
  world_->start(0);
}

std::unique_ptr<Harness> Harness::fromGame(const std::string& gameFile, const std::string& scene, WorldOptions options,
                                           std::map<std::string, int> stored) {
  std::filesystem::path p = gameFile;
  if (p.is_relative()) p = std::filesystem::path(MK_SOURCE_DIR) / p;
  // The default constructor is private, so std::make_unique could not call it; the harness has no
  // world until make runs.
  std::unique_ptr<Harness> h(new Harness());
  h->make(loadGame(p), options, std::move(stored));
  h->world_->start(scene);
  return h;
}

void Harness::make(std::shared_ptr<const Game> game, WorldOptions options, std::map<std::string, int> stored) {
  // Stored values go in before the world exists, so its start already finds them.
  for (auto& [k, v] : stored) store_.setInt(k, v);
  Registry::instance().restartClassFields();  // each harness is a fresh start of the program
  // The world is declared after the store and recorder it is given, so it is destroyed before
  // them.
  world_ = std::make_unique<World>(std::move(game), store_, recorder_, options);
}

SceneObject& Harness::obj(std::string_view id) {
  SceneObject* o = find(id);
  if (!o) {
    ADD_FAILURE() << "no object '" << id << "' in the scene";
    // ADD_FAILURE only records the failure; the throw stops the test, as there is no object to
    // return a reference to.
    throw std::runtime_error("no object " + std::string(id));
  }
  return *o;
}

void Harness::frames(int n) {
  for (int i = 0; i < n; ++i) world_->runFrame();
}

// The 1e-9 absorbs rounding: for a target of 2.0, a time of 1.9999999999 counts as reached and no
// extra frame runs. A time already past runs none.
void Harness::runUntil(double realSeconds) {
  while (world_->realTime() + 1e-9 < realSeconds) world_->runFrame();
}

}  // namespace mk::testing
