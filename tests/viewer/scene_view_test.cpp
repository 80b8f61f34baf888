// What the 3D pass gathers from a world, without a display.
#include "viewer/scene_view.h"

#include "host/level/game.h"
#include "host/level/loader.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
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
  world.findById("player")->setPosition({0, 1, -8});               // looking at the area from outside
  gatherScene(world, looks, 16.0f / 9, true, d);
  EXPECT_EQ(area(d), 1);
  EXPECT_EQ(d.eye, Vec3(0, 1.6f, -8));
}

// A camera at the origin looking along +z, 16:9, and shapes around it.
struct ViewFixture {
  explicit ViewFixture(nlohmann::json objects)
      : game(gameFromScene({{"name", "view"}, {"objects", withCamera(std::move(objects))}}, "view.json")),
        world(game, store, rec, WorldOptions{}),
        looks(*game) {
    world.start("view");
    gatherScene(world, looks, 16.0f / 9, true, draws);
  }
  static nlohmann::json withCamera(nlohmann::json objects) {
    objects.push_back({{"id", "camera"}, {"components", {{{"type", "MainCamera"}}}}});
    return objects;
  }
  std::shared_ptr<const Game> game;
  MemoryStore store;
  Recorder rec;
  World world;
  const Looks looks;
  SceneDraws draws;
};

bool drawsAt(const std::vector<Instance>& list, Vec3 at) {
  return std::any_of(list.begin(), list.end(), [&](const Instance& i) { return glm::distance(Vec3(i.model[3]), at) < 1e-4f; });
}

// A shape is left out only when none of it can be in view: one whose centre is outside but whose
// corner reaches in stays, on every side of the view and at both ends of its depth.
TEST(SceneView, CullingKeepsWhatReachesIntoTheView) {
  struct Case {
    Vec3 at;
    bool kept;
  };
  // At depth 10 the view reaches 10.26 to either side and 5.77 up and down.
  const Case cases[] = {{{0, 0, 5}, true},    {{0, 0, -5}, false},   {{11, 0, 10}, true},   {{-11, 0, 10}, true},
                        {{15, 0, 10}, false}, {{-15, 0, 10}, false}, {{0, 6.5f, 10}, true}, {{0, -6.5f, 10}, true},
                        {{0, 9, 10}, false},  {{0, 0, 0.5f}, true},  {{0, 0, 999}, true},   {{0, 0, 1003}, false}};
  nlohmann::json objects = nlohmann::json::array();
  int n = 0;
  for (const Case& c : cases)
    objects.push_back(
        {{"id", "box" + std::to_string(n++)}, {"position", {c.at.x, c.at.y, c.at.z}}, {"collider", {{"box", {2, 2, 2}}}}});
  const ViewFixture f(objects);
  for (const Case& c : cases) EXPECT_EQ(drawsAt(f.draws.boxes, c.at), c.kept) << c.at.x << " " << c.at.y << " " << c.at.z;
}

// A label is drawn only for an object the camera could see: not through a wall or into a shut
// cabinet; a trigger volume in the way hides nothing.
TEST(SceneView, LabelsOnlyForWhatTheCameraCanSee) {
  const ViewFixture f({
      {{"id", "wall"}, {"position", {0, 0, 3}}, {"collider", {{"box", {2, 4, 0.2}}}}},
      {{"id", "behindWall"}, {"position", {0, 0, 6}}, {"collider", {{"box", {0.3, 0.3, 0.3}}}}, {"look", {{"label", "Key"}}}},
      {{"id", "cabinet"},
       {"position", {6, 0, 8}},
       {"collider", {{"box", {1, 1, 1}}}},
       {"children", {{{"id", "inCabinet"}, {"collider", {{"box", {0.2, 0.2, 0.2}}}}, {"look", {{"label", "Coin"}}}}}}},
      {{"id", "zone"}, {"position", {-4, 0, 5}}, {"collider", {{"box", {3, 3, 3}}, {"trigger", true}}}},
      {{"id", "pastZone"}, {"position", {-6, 0, 10}}, {"collider", {{"sphere", 0.3}}}, {"look", {{"label", "Exit"}}}},
      {{"id", "open"}, {"position", {0, 0, -8}}, {"look", {{"label", "Behind you"}}}},
  });
  std::vector<std::string> labels;
  for (const auto& l : f.draws.labels) labels.push_back(l.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"Exit", "Behind you"}));
}

// A shape's level of detail follows its diameter on the screen: a near solid capsule is drawn as
// its three parts, a far one as a point; the parts of a translucent capsule keep one level together.
// A far box is a point too, unless it is flat; a far shape whose centre is off the screen keeps its
// mesh (a point there would not be drawn at all).
TEST(SceneView, LevelsOfDetailFollowTheSizeOnTheScreen) {
  const ViewFixture f(
      {{{"id", "near"}, {"position", {0, 0, 5}}, {"collider", {{"sphere", 0.5}}}},
       {{"id", "far"}, {"position", {0, 0, 200}}, {"collider", {{"sphere", 0.5}}}},
       {{"id", "edge"}, {"position", {205.5, 0, 200}}, {"collider", {{"sphere", 0.5}}}},  // the view reaches 205.2
       {{"id", "capNear"}, {"position", {0, -2, 6}}, {"collider", {{"capsule", {{"radius", 0.5}, {"height", 2}}}}}},
       {{"id", "capFar"}, {"position", {3, 0, 150}}, {"collider", {{"capsule", {{"radius", 0.5}, {"height", 2}}}}}},
       {{"id", "t0"}, {"position", {-1, 0, 4}}, {"collider", {{"sphere", 0.5}, {"trigger", true}}}},
       {{"id", "t1"}, {"position", {2, 0, 20}}, {"collider", {{"sphere", 0.5}, {"trigger", true}}}},
       {{"id", "t2"}, {"position", {5, 0, 40}}, {"collider", {{"capsule", {{"radius", 0.5}, {"height", 2}}}, {"trigger", true}}}},
       {{"id", "boxNear"}, {"position", {-2, 0, 10}}, {"collider", {{"box", {1, 1, 1}}}}},
       {{"id", "boxFar"}, {"position", {-2, 0, 40}}, {"collider", {{"box", {1, 1, 1}}}}},
       {{"id", "plate"}, {"position", {2, 0, 60}}, {"collider", {{"box", {1, 0, 1}}}}}});
  DetailDraws d;
  sortByDetail(f.draws, 720, d);  // a unit at depth z spans 623 / z pixels
  EXPECT_TRUE(drawsAt(d.spheres, {0, 0, 5}));
  EXPECT_TRUE(drawsAt(d.dots, {0, 0, 200}));
  EXPECT_TRUE(drawsAt(d.spheres, {205.5f, 0, 200}));
  EXPECT_EQ(d.spheres.size() + d.dots.size(), 5u);
  ASSERT_EQ(d.cylinders.size(), 1u);
  EXPECT_TRUE(drawsAt(d.cylinders, {0, -2, 6}));
  EXPECT_EQ(glm::length(Vec3(d.cylinders[0].model[1])), 1.0f);  // its middle, between the ends
  EXPECT_TRUE(drawsAt(d.spheres, {0, -2.5f, 6}));
  EXPECT_TRUE(drawsAt(d.spheres, {0, -1.5f, 6}));
  EXPECT_TRUE(drawsAt(d.capsuleDots, {3, 0, 150}));
  EXPECT_TRUE(drawsAt(d.triggerSpheres[0], {-1, 0, 4}));
  EXPECT_TRUE(drawsAt(d.triggerSpheres[1], {2, 0, 20}));
  EXPECT_EQ(d.triggerSpheres[2].size(), 2u);
  EXPECT_TRUE(drawsAt(d.triggerCylinders[2], {5, 0, 40}));
  EXPECT_TRUE(drawsAt(d.boxes, {-2, 0, 10}));    // 108 pixels across its corners
  EXPECT_TRUE(drawsAt(d.boxDots, {-2, 0, 40}));  // 27
  EXPECT_TRUE(drawsAt(d.boxes, {2, 0, 60}));
  EXPECT_EQ(d.boxes.size() + d.boxDots.size(), 3u);
  // Twice the height: twice the pixels, so the far trigger rises a level.
  sortByDetail(f.draws, 1440, d);
  EXPECT_TRUE(drawsAt(d.triggerCylinders[1], {5, 0, 40}));
}

}  // namespace
}  // namespace mk::viewer
