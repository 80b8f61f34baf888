// What the 3D pass gathers from a world, without a display.
#include "viewer/scene_view.h"

#include "host/loader.h"
#include "host/memory_store.h"
#include "host/recorder.h"
#include "host/world.h"
#include "viewer/looks.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The defend level starts with the camera inside the truck area: its shell is left out until the
// camera leaves it. Labels stand over the top of their objects' shapes, shown or not yet in view.
TEST(SceneView, NoShellAroundTheCameraAndLabelsOverTheirObjects) {
  const auto game = loadGame(std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json");
  const Looks looks(*game);
  MemoryStore store;
  Recorder rec;
  World world(game, store, rec, WorldOptions{});
  world.start("defend");
  world.runFrame();
  auto area = [](const SceneDraws& d) {
    return std::count_if(d.triggerBoxes.begin(), d.triggerBoxes.end(),
                         [](const Instance& i) { return Vec3(i.model[3]) == Vec3(0, 1, 0); });
  };
  SceneDraws d;
  gatherScene(world, looks, 16.0f / 9, true, d);
  EXPECT_EQ(area(d), 0) << "the camera stands in the truck area";
  const auto truck = std::find_if(d.labels.begin(), d.labels.end(), [](const SceneDraws::Label& l) { return l.text == "Truck"; });
  ASSERT_NE(truck, d.labels.end());
  EXPECT_LT(glm::distance(truck->at, Vec3(-3, 2.75f, 6)), 1e-5f);  // the box's top, a little above
  world.findById("player")->setPosition({0, 1, -8});  // looking at the area from outside
  gatherScene(world, looks, 16.0f / 9, true, d);
  EXPECT_EQ(area(d), 1);
  EXPECT_EQ(d.eye, Vec3(0, 1.6f, -8));
}

}  // namespace
}  // namespace mk::viewer
