#include "host/authoring/placing.h"

#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/level/scene_writer.h"
#include "host/frame/world.h"
#include "platform/declare.h"

namespace mk {

std::vector<PlacedScene> placeScenes(const std::shared_ptr<const Game>& game) {
  std::vector<PlacedScene> changed;
  for (std::size_t i = 0; i < game->scenes.size(); ++i) {
    // Each scene opened on its own, as the level author opens it: a fresh start, nothing stored.
    Registry::instance().restartClassFields();
    MemoryStore store;
    Recorder recorder;
    WorldOptions options;
    options.editing = true;
    World world(game, store, recorder, options);
    world.start(static_cast<int>(i));
    world.runFrame();
    const std::filesystem::path& file = game->scenes[i].path;
    if (auto doc = rewrittenScene(file, world.roots())) changed.push_back({file, std::move(*doc)});
  }
  return changed;
}

}  // namespace mk
