#pragma once
// One play session: the runner's frame loop over the host, shown in the window as it goes. The
// keyboard and mouse (or a scenario's steps, with --script) become scenario steps applied at the
// start of a frame, so rendering never changes what the game does and a session can be recorded.
#include <filesystem>
#include <string>
#include <vector>

namespace mk::viewer {

struct PlayOptions {
  std::string target;  // a game file or a scenario
  std::string scene;   // the scene to start in, else the scenario's or the game's first
  std::string storeFile;
  bool storeGiven = false;  // --store was given, even as ""
  bool userStore = false;
  std::string record;  // write the session as a scenario
  std::string script;  // drive the session from this scenario's steps
  std::string trace;   // write the trace as `missionkit run --trace` does
  struct Screenshot {
    double at;  // real seconds into the session
    std::string file;
  };
  std::vector<Screenshot> screenshots;  // in the order given; each is taken once
  bool unpaced = false;                 // frames as fast as they draw, not at the game's rate
  bool overlay = false;                 // start with the developer overlay shown
  long frames = 0;                      // end after this many frames and print how long they took (0: no end)
};

// Runs the session; returns the exit status (0, or 1 when a script's expectation failed).
// Throws InputError for bad input.
int play(const PlayOptions& options);

}  // namespace mk::viewer
