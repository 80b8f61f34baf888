// Plays the demo game's first level, "defend", headless through the host library's own API, one
// frame at a time, and prints what each frame did: the way an engine's tool, a bot or a test drives
// the host without a scenario file.
//
// The player kills both zombies, which opens the way out, then walks to the level end trigger; the
// level is over when the trigger has recorded the progress and loaded the next scene.
//
//   play_level [GAME]    (the installed demo game by default)
#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/version.h"

#include <fmt/format.h>

#include <iostream>

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// What the frame did, from the list the world hands out after it: one line per event of the kinds a
// game's own systems would act on (an engine plays the sound, shows the ad, writes the save game).
void printEvents(long frame, const mk::FrameEvents& events) {
  const auto line = [frame](const std::string& what) { std::cout << fmt::format("frame {:4}  {}\n", frame, what); };
  for (const mk::FrameEvent& e : events)
    std::visit(Overloaded{
                   [&](const mk::SceneLoaded& s) { line(fmt::format("scene {} (build index {})", s.name, s.index)); },
                   [&](const mk::Activated& a) { line("on:  " + a.id); }, [&](const mk::Deactivated& d) { line("off: " + d.id); },
                   [&](const mk::Destroyed& d) { line("removed " + d.id); },
                   [&](const mk::TextChanged& t) { line(fmt::format("text of {}: \"{}\"", t.id, t.text)); },
                   [&](const mk::SoundPlayed& s) { line("sound " + s.clip); },
                   [&](const mk::StoreWritten& s) { line(fmt::format("stored {} = {}", s.key, s.value)); },
                   [&](const mk::Logged& l) { line("log: " + l.line); },
                   [&](const mk::AdRequested& a) { line("ad request " + a.request); },
                   [](const auto&) {},  // GUI draws, animator parameters, cursor, ...
               },
               e);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string gameFile = argc > 1 ? argv[1] : MK_DEMO_GAME;
  mk::registerAllClasses();  // the game's classes, handed to the host before it reads level data
  try {
    const auto game = mk::loadGame(gameFile);  // reads and checks every scene; InputError names the fault
    mk::MemoryStore store;                     // the stored settings; SqliteStore keeps them in a file
    mk::Recorder recorder;                     // the trace, when given a stream (setOutput)
    mk::World world(game, store, recorder, mk::WorldOptions{.fps = 60});
    std::cout << fmt::format("missionkit {}: {} from {}\n", mk::kVersion, game->name, gameFile);
    store.setInt("level", 1);  // the menu offers the first level, so finishing it counts
    world.start("defend");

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
      printEvents(world.frame() - 1, world.events());  // what this frame did, in the order it happened
      if (world.activeSceneName() != "defend") {
        std::cout << fmt::format("the level ended after {:.2f} s: scene {}, stored level {}\n", t, world.activeSceneName(),
                                 store.getInt("level", 0));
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
