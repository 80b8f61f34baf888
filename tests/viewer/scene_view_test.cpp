// What the 3D pass gathers from a world, without a display.
#include "viewer/scene_view.h"

#include "host/loader.h"
#include "host/memory_store.h"
#include "host/recorder.h"
#include "host/world.h"
#include "viewer/looks.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mk::viewer {
namespace {

TEST(SceneView, EditModeDrawsTheFramesGizmosAsWireBoxes) {
  const auto game = loadGame(std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json");
  const Looks looks(*game);
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "editing" : "playing");
    MemoryStore store;
    Recorder rec;
    WorldOptions options;
    options.editing = editing;
    World world(game, store, rec, options);
    world.start("story");
    world.runFrame();
    SceneDraws d;
    gatherScene(world, looks, 16.0f / 9, true, d);
    if (!editing) {
      EXPECT_TRUE(d.wireBoxes.empty());
      continue;
    }
    // The trigger box's collider bounds in its outline colour.
    ASSERT_EQ(d.wireBoxes.size(), 1u);
    EXPECT_EQ(Vec3(d.wireBoxes[0].model[3]), Vec3(0, 1, 32));
    EXPECT_EQ(d.wireBoxes[0].model * glm::vec4(0.5f, 0.5f, 0.5f, 1), glm::vec4(2, 2.5f, 32.5f, 1));
    EXPECT_EQ(d.wireBoxes[0].color, glm::vec4(1, 0.5f, 0, 1));
  }
}

}  // namespace
}  // namespace mk::viewer
