#pragma once
// The winning plays as a scenario file: one run, or a runs file of several over one store, each a
// player's run from its level's start with expectations of its end; a step a line, as the project's
// scenarios are written, so that a change to the level shows as a change to a few lines.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace mk {

// `game` is the game file's path as the scenario names it (relative to the scenario's folder).
std::string writtenPlays(const std::vector<nlohmann::ordered_json>& runs, const std::string& game);

// The time a step is given at for a frame: a short decimal that the runner applies in that frame.
double stepTime(long frame, int fps);

}  // namespace mk
