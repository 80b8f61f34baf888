#pragma once
// The machine player of one level: reads what winning it is and what can be done in it, searches for
// a way to win it with a player's inputs, and either gives the winning play (a scenario's run) or
// names what stops it, with the level seen from above.
#include "host/playtest/blockers.h"
#include "host/playtest/goal.h"
#include "host/playtest/map_picture.h"
#include "host/playtest/search.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mk {

struct Game;

struct PlaytestOptions {
  std::string goal;  // as --goal gives it; empty: the level's end
  SearchOptions search;
  bool picture = false;  // draw the map
};

struct LevelOutcome {
  std::string scene;
  Goal goal;
  SearchResult result;
  Blocker blocker;             // when not won
  nlohmann::ordered_json run;  // when won: the play as a scenario's run (no "game": the writer adds it)
  double playSeconds = 0;      // when won: the time a player needs, from the start to the win
  MapPicture map;              // when asked for
};

// The scenes of a game that are levels: a player, and an end (a level end, unlock or complete panel).
std::vector<std::string> levelScenes(const Game& game);

// Plays one level; throws InputError for a goal that names nothing there.
LevelOutcome playtestLevel(const std::shared_ptr<const Game>& game, const std::string& scene, const PlaytestOptions& options);

}  // namespace mk
