// missionkit-play: the viewer. `missionkit play ...` runs this program with the same arguments.
#include "host/level/game.h"
#include "host/io/leaving.h"
#include "host/io/terminal.h"
#include "platform/declare.h"
#include "platform/version.h"
#include "viewer/session.h"

#include <CLI/CLI.hpp>

#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define MK_VIEWER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MK_VIEWER_ASAN 1
#endif
#endif
#ifdef MK_VIEWER_ASAN
// The display's libraries (D-Bus, the GL driver loaded and unloaded at run time) keep memory to the
// end; the host's own leaks are the test suite's to find. gcc's runtime asks the leak checker's hook,
// clang's the address sanitizer's.
extern "C" __attribute__((used)) const char* __lsan_default_options() { return "detect_leaks=0"; }
extern "C" __attribute__((used)) const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {
// A session lasts at most as long as a scenario may: an hour of play.
constexpr double kMaxScreenshotSeconds = 3600;


int commandLine(int argc, char** argv) {
  mk::registerAllClasses();  // the program links the game and hands its classes to the host
  CLI::App app{"missionkit play: play a level in a window, inspect it live (F1), record the session as a scenario"};
  app.name("missionkit play");
  app.set_version_flag("--version", "missionkit play " + std::string(mk::kVersion));
  mk::viewer::PlayOptions o;
  app.add_option("GAME_OR_SCENARIO", o.target, "game file, or a scenario whose setup (scene, store, ads) to start from")->required();
  app.add_option("--scene", o.scene, "the scene to start in");
  auto* storeOpt = app.add_option("--store", o.storeFile, "stored-settings file (SQLite), kept across sessions");
  app.add_flag("--user-store", o.userStore, "keep the stored settings under the user's data directory")->excludes(storeOpt);
  app.add_option("--record", o.record, "write the session as a scenario that `missionkit run` replays");
  app.add_option("--script", o.script, "drive the window from this scenario's steps instead of the keyboard");
  app.add_option("--trace", o.trace, "write the trace (JSON lines) to FILE, as `missionkit run` does");
  std::vector<std::string> shots;
  app.add_option("--screenshot", shots, "write a PNG of the frame at SECONDS (real time into the session); may be given again")
      ->expected(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("SECONDS FILE");
  app.add_flag("--overlay", o.overlay, "start with the developer overlay (F1) shown");
  app.add_flag("--unpaced", o.unpaced, "draw frames as fast as possible instead of at the game's rate");
  app.add_option("--frames", o.frames,
                 "end after N frames and print the frame rate and frame times (with --unpaced: as fast as they draw)")
      ->check(CLI::Range(1L, 100'000'000L))
      ->type_name("N");
  try {
    app.parse(argc, argv);
    o.storeGiven = storeOpt->count() > 0;
    for (std::size_t i = 0; i + 1 < shots.size(); i += 2) {
      std::size_t used = 0;
      const double at = std::stod(shots[i], &used);
      if (used != shots[i].size() || !std::isfinite(at) || at < 0 || at > kMaxScreenshotSeconds)
        throw CLI::ValidationError("--screenshot", fmt::format("SECONDS must be a number from 0 to {}", kMaxScreenshotSeconds));
      o.screenshots.push_back({at, shots[i + 1]});
    }
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  } catch (const std::logic_error&) {  // std::stod: not a number, or out of range
    std::cerr << "error: --screenshot: SECONDS must be a number\n";
    return 2;
  }
  try {
    return mk::viewer::play(o);
  } catch (const std::bad_alloc&) {
    std::cerr << "error: the program ran out of memory (a limit such as ulimit -v, or the machine's own)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) { return mk::runProgram(argc, argv, commandLine); }
