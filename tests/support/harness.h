#pragma once
// A scene in a world, driven frame by frame from a test.
#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "platform/declare.h"

#include <gtest/gtest.h>

#include <string_view>

namespace mk::testing {

class Harness {
 public:
  // A one-scene game from the scene's JSON text ({"name": ..., "objects": [...]}).
  explicit Harness(std::string_view sceneJson, WorldOptions options = {}, std::map<std::string, int> stored = {},
                   nlohmann::json settings = nlohmann::json::object());
  // A game from its file (relative paths are taken from the source tree), started at a scene.
  static std::unique_ptr<Harness> fromGame(const std::string& gameFile, const std::string& scene, WorldOptions options = {},
                                           std::map<std::string, int> stored = {});

  World& world() { return *world_; }
  Recorder& rec() { return recorder_; }
  MemoryStore& store() { return store_; }

  SceneObject* find(std::string_view id) { return world_->findById(id); }
  SceneObject& obj(std::string_view id);  // fails the test when absent
  template <class T>
  T& get(std::string_view id) {
    T* c = obj(id).get<T>();
    if (!c) throw std::runtime_error("no such component on " + std::string(id));
    return *c;
  }

  void frames(int n = 1);
  void runUntil(double realSeconds);  // frames until the real time reaches it
  void hold(const std::string& button) { world_->holdButton(button); }
  void release(const std::string& button) { world_->releaseButton(button); }
  void press(const std::string& button) { world_->pressButton(button); }

 private:
  Harness() = default;
  void make(std::shared_ptr<const Game> game, WorldOptions options, std::map<std::string, int> stored);
  MemoryStore store_;
  Recorder recorder_;
  std::unique_ptr<World> world_;
};

}  // namespace mk::testing
