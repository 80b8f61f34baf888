// Frames per second of the viewer's 3D pass (gathering the scene and drawing it) at 1280x720 for
// 1,000, 10,000 and 30,000 objects. Needs a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/mk_viewer_bench
#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "platform/declare.h"
#include "viewer/looks.h"
#include "viewer/scene_view.h"
#include "viewer/window.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>

namespace {

// The program hands the game's classes to the host.
const bool kClassesRegistered = (mk::registerAllClasses(), true);

// A grid of boxes, spheres and capsules in front of the camera, a tenth of them trigger volumes.
nlohmann::json gridScene(int n) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back(
      {{"id", "view"}, {"position", {0, 12, -20}}, {"rotation", {25, 0, 0}}, {"components", {{{"type", "MainCamera"}}}}});
  const int side = static_cast<int>(std::ceil(std::sqrt(n)));
  for (int i = 0; i < n; ++i) {
    nlohmann::json collider;
    if (i % 3 == 0) collider["box"] = {0.8, 0.8, 0.8};
    else if (i % 3 == 1) collider["sphere"] = 0.4;
    else collider["capsule"] = {{"radius", 0.3}, {"height", 1.2}};
    if (i % 10 == 0) collider["trigger"] = true;
    objects.push_back({{"id", fmt::format("o{}", i)},
                       {"tag", i % 2 ? "Enemy" : "Untagged"},
                       {"position", {(i % side) - side / 2.0, 0.5, i / side}},
                       {"collider", collider}});
  }
  return {{"name", "grid"}, {"objects", objects}};
}

// The grid scene started in a world of its own, with its looks.
struct GridWorld {
  explicit GridWorld(int n) : game(mk::gameFromScene(gridScene(n), "grid.json")), world(game, store, rec), looks(*game) {
    world.start("grid");
  }
  std::shared_ptr<const mk::Game> game;
  mk::MemoryStore store;
  mk::Recorder rec;
  mk::World world;
  const mk::viewer::Looks looks;
};

constexpr int kWidth = 1280, kHeight = 720;

void DrawObjects(benchmark::State& state) {
  static mk::viewer::Window window("missionkit draw benchmark", kWidth, kHeight);
  static mk::viewer::SceneView view;
  GridWorld grid(static_cast<int>(state.range(0)));
  mk::viewer::SceneDraws draws;
  for (auto _ : state) {
    mk::viewer::gatherScene(grid.world, grid.looks, static_cast<float>(kWidth) / kHeight, true, draws);
    window.bindTarget();
    view.draw(draws, kWidth, kHeight);
    glFinish();
  }
  state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = static_cast<double>(view.stats().triangles);
  state.counters["calls"] = static_cast<double>(view.stats().calls);
}
BENCHMARK(DrawObjects)->Arg(0)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a frame that reads the world, without OpenGL.
void GatherObjects(benchmark::State& state) {
  GridWorld grid(static_cast<int>(state.range(0)));
  mk::viewer::SceneDraws draws;
  for (auto _ : state) mk::viewer::gatherScene(grid.world, grid.looks, static_cast<float>(kWidth) / kHeight, true, draws);
}
BENCHMARK(GatherObjects)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
