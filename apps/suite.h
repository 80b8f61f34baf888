#pragma once
// `missionkit test`: every scenario file under some paths, each played by `missionkit run` in a
// process of its own (the components' class-wide fields are one per program), several at once.
#include <string>
#include <vector>

namespace mk {

struct SuiteOptions {
  std::vector<std::string> paths;  // files or folders; scenarios/ when none
  int jobs = 0;                    // 0: the number of cores
  std::string junit, filter;
  bool quiet = false, verbose = false;
  // Where the editor steps' saves write: each file's under a folder of its own in saveTo, or over
  // the games' files; neither, and a scenario that saves is an error.
  std::string saveTo;
  bool saveInPlace = false;
};

// Exit status as `run` gives it, over all the files: 2 when one could not be played (or none was
// found), else 1 when a run failed, else 0.
int runSuite(const SuiteOptions& options);

}  // namespace mk
