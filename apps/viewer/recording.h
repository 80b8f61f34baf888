#pragma once
// A play session written as a scenario: every step applied, at the start of its frame, and at each
// run's end expectations of the final state (scene, stored values, active objects, the player's
// position), so that `missionkit run` replays it headless to the same end.
#include "host/scenarios/runner.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace mk::viewer {

class Recording {
 public:
  void beginRun(const Run& run);
  void step(long frame, int fps, nlohmann::json step);  // the step's own keys, without "at"
  void storeKey(const std::string& key) { storeKeys_.insert(key); }
  // The final state of the run that ends; `world` is still the run's.
  void endRun(World& world, const Run& run, long frames);
  // The scenario, with its game paths relative to the file's folder.
  nlohmann::ordered_json scenario(const std::filesystem::path& file) const;
  // How a recording in `file` names `game`: its path from the recording's folder.
  static std::string gameNamed(const std::filesystem::path& game, const std::filesystem::path& file);
  // The scenario into `out`, which will be `file`.
  void write(std::ostream& out, const std::filesystem::path& file) const;

 private:
  std::vector<nlohmann::ordered_json> runs_;
  nlohmann::ordered_json current_;
  std::set<std::string> storeKeys_;  // kept across runs: they share one store
};

}  // namespace mk::viewer
