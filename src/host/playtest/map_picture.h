#pragma once
// The level seen from above, as a picture: the floor the player reaches from the start and the floor
// it cannot reach, the walls, the band along them too close for the player's capsule, the trigger
// volumes and other points of interest, the goal, the route the best play took and, when the level
// was not won, the blocker marked in red, with a legend. Drawn into memory (RGBA); the command line
// writes it as PNG.
#include "host/playtest/blockers.h"
#include "host/playtest/goal.h"
#include "host/playtest/pilot.h"
#include "host/playtest/points.h"

#include <vector>

namespace mk {

class World;

struct MapPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows from the top, 4 bytes a pixel
};

// `world` as the play left it; `blocker` is null for a level won.
MapPicture drawMap(World& world, const Goal& goal, const LevelPoints& points, const Played& played, const Blocker* blocker);

}  // namespace mk
