#pragma once
// Why a level was not won: the first objective on the way to the goal that the best play found could
// not complete, and why, in words a level author acts on ("the door 'vault' is opened by the key
// 'vault', which lies behind it"). It says that the way cannot be found only where the ground proves
// it (walls that nothing opens, a gap narrower than the player, a volume out of the player's reach);
// anything else was not found within the budget.
#include "host/playtest/goal.h"
#include "host/playtest/points.h"
#include "host/playtest/search.h"
#include "platform/types.h"

#include <string>
#include <vector>

namespace mk {

class World;

struct Blocker {
  std::string objective;    // "reach 'exit' (EndLevel)"
  std::string why;          // what stops it
  bool proven = false;      // the ground shows there is no way, whatever else is tried
  bool found = true;        // a reason was found (false: every object on the way can be reached)
  std::string object;       // the object at fault, marked on the map
  std::vector<Vec3> marks;  // places to mark on the map (a narrow gap, an unreachable key)
  std::vector<Vec3> way;    // the way the player would take if what stands in it were not there

  // The sentence for the summary line: "not found within the budget: ..." or "cannot be won: ...".
  std::string words() const;
};

// Explains the best play of a search, in `world` as that play left it.
Blocker explain(World& world, const Goal& goal, const LevelPoints& points, const SearchResult& result);

}  // namespace mk
