#pragma once
// The search for a way to win a level: best first over plans of actions at the level's points
// ("go to X and enter it, use it, shoot it, click it"), each plan played from the level's start by the
// real simulation. A plan ranks by how much of what leads to the goal it changed, then by how soon it
// was over; a point nearer the goal is tried first; plans that leave the level as another already did
// are dropped. The work is counted in simulated frames, so the same level always gives the same search.
#include "host/playtest/goal.h"
#include "host/playtest/pilot.h"
#include "host/playtest/points.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mk {

struct Game;

// What the budget buys: simulated frames for each second of it. A release build on one core of our
// machines searches about twice this many a second (docs/performance.md), so a search ends within
// its budget there, with the time to explain what it found; a slower build takes longer to do the
// same work, and gives the same answer.
inline constexpr long kFramesPerBudgetSecond = 250'000;

struct SearchOptions {
  double budget = 10;  // seconds, as simulated frames (kFramesPerBudgetSecond)
  PlayOptions play;
  std::size_t longestPlan = 40;
  // Told of every plan tried and how it ended (the -v of the command line).
  std::function<void(const std::string&)> note;
};

// A plan tried, as it ended.
struct Tried {
  std::vector<Action> plan;
  Played played;
  int progress = 0;  // how many of the facts that lead to the goal it changed
};

struct SearchResult {
  bool won = false;
  std::vector<Action> plan;  // the winning plan, or the one that came nearest
  Played played;             // its play
  int progress = 0;
  bool exhausted = false;  // every plan worth trying was tried before the budget ran out
  long plays = 0, frames = 0;
  double seconds = 0;           // wall time
  std::vector<Tried> failures;  // plans whose last action could not be done, the first of each kind and target
  std::vector<Tried> deaths;    // plans that froze the level (a mission failed), the first few
};

// Searches the level of `goal` (the world read for `points` has been dropped).
SearchResult search(const std::shared_ptr<const Game>& game, const Goal& goal, const LevelPoints& points,
                    const SearchOptions& options);

}  // namespace mk
