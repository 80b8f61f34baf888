#pragma once
// `missionkit playtest`: the machine player over the levels of a game, each in a process of its own
// when several run at once, with a summary line per level, the winning plays written as a scenario,
// the maps of the levels and a JUnit report.
#include <string>
#include <vector>

namespace mk {

struct PlaytestArgs {
  std::string game;
  std::vector<std::string> scenes;  // none: every level of the game
  std::string goal;
  double budget = 10;
  std::string write, map, junit, report;
  int jobs = 0;  // 0: the number of cores
  bool quiet = false, verbose = false;
};

// Exit status: 0 when every level was won, 1 when one was not, 2 when one could not be played.
int runPlaytest(const PlaytestArgs& args);

}  // namespace mk
