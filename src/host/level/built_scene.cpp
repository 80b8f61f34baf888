/*
 * Builds a scene on a NullHost of its own, then hands the finished objects to one live Scene, so
 * that a build made for checking need not be repeated.
 */
#include "host/level/loader.h"
#include "host/level/scene.h"
#include "platform/null_host.h"

#include <utility>

namespace mk {

struct BuiltScene::Parts {
  // Declared before `scene`, which is constructed from it and destroyed first.
  NullHost host;
  Scene scene{host, host};
};

BuiltScene::BuiltScene(const SceneFile& file, std::vector<LevelWarning>* warnings, const ParsedText* parsed)
    : parts_(std::make_unique<Parts>()) {
  roots_ = buildScene(parts_->scene, file, warnings, parsed);
}

BuiltScene::BuiltScene(nlohmann::json doc, const std::string& where) : parts_(std::make_unique<Parts>()) {
  SceneFile file;
  file.path = where;
  file.given = std::make_shared<const nlohmann::json>(std::move(doc));
  roots_ = buildScene(parts_->scene, file);
}

// Defaulted here, where Parts is a complete type, as unique_ptr needs to delete it.
BuiltScene::~BuiltScene() = default;

std::vector<SceneObject*> takeBuiltScene(const Game& game, int buildIndex, Scene& scene) {
  if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= game.built.size()) return {};
  // The slot can be emptied through a const Game because `built` is mutable.
  std::shared_ptr<BuiltScene> b = std::exchange(game.built[static_cast<std::size_t>(buildIndex)], nullptr);
  // A copy of the game may share it: taken once, whoever takes it.
  if (!b || b->taken_ || b->roots_.empty()) return {};
  b->taken_ = true;
  scene.adopt(b->parts_->scene);
  return std::move(b->roots_);
}

}  // namespace mk
