// A frame of a scene where 100 components count a tag every frame: the cost should not grow with
// the number of objects in the scene, because tag searches read an index.
#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "platform/declare.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace mk {
namespace {

class TagCounter final : public Component {
 public:
  int found = 0;
  void onFrame() override { found = host().countWithTag("Objective"); }
  static void declare(Declare<TagCounter>& d) { d.field("found", &TagCounter::found); }
};

nlohmann::json scene(int objects) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < objects; ++i) {
    nlohmann::json o = nlohmann::json::object();
    o["id"] = fmt::format("o{}", i);
    o["tag"] = i % 10 == 0 ? "Objective" : "Untagged";
    if (i < 100) o["components"] = nlohmann::json::array({{{"type", "TagCounter"}}});
    list.push_back(std::move(o));
  }
  return {{"name", "bench"}, {"objects", list}};
}

void BM_FrameWithTagCounters(benchmark::State& state) {
  registerAllClasses();
  Registry::instance().add<TagCounter>("TagCounter");
  MemoryStore store;
  Recorder recorder;
  World world(gameFromScene(scene(static_cast<int>(state.range(0)))), store, recorder);
  world.start(0);
  for (auto _ : state) world.runFrame();
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FrameWithTagCounters)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace mk
