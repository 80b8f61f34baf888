// Plays the demo game's first level, "defend", headless through the host library's own API, one
// frame at a time, and prints what each frame did: the way an engine's tool, a bot or a test drives
// the host without a scenario file.
//
// The player kills both zombies, which opens the way out, then walks to the level end trigger; the
// level is over when the trigger has recorded the progress and loaded the next scene.
//
//   play_level [GAME]    (the installed demo game by default)
#include "host/game.h"
#include "host/memory_store.h"
#include "host/recorder.h"
#include "host/world.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/version.h"

#include <fmt/format.h>

#include <iostream>

namespace {

// What the last frame added to the recorder's tallies: log lines, sounds and ad requests.
class FrameReport {
 public:
  explicit FrameReport(const mk::Recorder& rec) : rec_(rec) {}
  void print(long frame, const mk::World& world) {
    for (std::size_t i = logs_; i < rec_.logLines.size(); ++i) std::cout << fmt::format("frame {:4}  log: {}\n", frame, rec_.logLines[i]);
    logs_ = rec_.logLines.size();
    for (auto& [clip, n] : rec_.sounds)
      if (n != sounds_[clip]) std::cout << fmt::format("frame {:4}  sound {}\n", frame, clip);
    sounds_ = rec_.sounds;
    for (auto& [request, n] : rec_.ads)
      if (n != ads_[request]) std::cout << fmt::format("frame {:4}  ad request {}\n", frame, request);
    ads_ = rec_.ads;
    if (world.activeSceneName() != scene_) std::cout << fmt::format("frame {:4}  scene {}\n", frame, world.activeSceneName());
    scene_ = world.activeSceneName();
  }

 private:
  const mk::Recorder& rec_;
  std::size_t logs_ = 0;
  std::map<std::string, int, std::less<>> sounds_, ads_;
  std::string scene_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string gameFile = argc > 1 ? argv[1] : MK_DEMO_GAME;
  mk::registerAllClasses();  // the game's classes, handed to the host before it reads level data
  try {
    const auto game = mk::loadGame(gameFile);  // reads and checks every scene; InputError names the fault
    mk::MemoryStore store;                     // the stored settings; SqliteStore keeps them in a file
    mk::Recorder recorder;                     // what the frames did
    mk::World world(game, store, recorder, mk::WorldOptions{.fps = 60});
    std::cout << fmt::format("missionkit {}: {} from {}\n", mk::kVersion, game->name, gameFile);
    store.setInt("level", 1);  // the menu offers the first level, so finishing it counts
    world.start("defend");
    FrameReport report(recorder);

    const mk::Vec3 exitAt{0, 1, 12};
    for (long f = 0; f < 60 * 30; ++f) {
      const double t = world.realTime();
      world.runFrame([&] {
        // This frame's input, as a player or a bot gives it.
        if (f == 30)
          for (const char* id : {"zombie1", "zombie2"})
            if (auto* z = world.findById(id)) z->get<mk::Enemy>()->damage(100);
        mk::SceneObject* exit = world.findById("exit");
        mk::SceneObject* player = world.findById("player");
        if (exit && exit->active() && player) {  // the way out is open: walk to it at 6 units a second
          const mk::Vec3 to = exitAt - player->position();
          const float step = 6.0f / 60;
          player->setPosition(glm::length(to) <= step ? exitAt : player->position() + glm::normalize(to) * step);
        }
      });
      report.print(world.frame() - 1, world);
      if (world.activeSceneName() != "defend") {
        std::cout << fmt::format("the level ended after {:.2f} s: scene {}, stored level {}\n", t,
                                 world.activeSceneName(), store.getInt("level", 0));
        return store.getInt("level", 0) >= 2 ? 0 : 1;
      }
    }
    std::cout << "the level did not end within 30 s\n";
    return 1;
  } catch (const mk::InputError& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
}
