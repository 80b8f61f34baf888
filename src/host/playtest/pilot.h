#pragma once
// A plan played as a player plays it: from the level's start, by the real simulation (the scenario
// runner's frames), each action turned into the player's inputs frame by frame: walk a planned way
// to the point, look at it, hold "Use" or fire, click a button, then stay while what it started
// happens. The inputs are kept as scenario steps at their frames, so that the play is a scenario.
#include "host/playtest/goal.h"
#include "host/playtest/ground.h"
#include "host/playtest/points.h"
#include "platform/object.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mk {

struct Game;
class World;

struct Action {
  Approach approach = Approach::Enter;
  std::string target;
  bool operator==(const Action&) const = default;
  std::string words() const;  // "enter 'exit'", "use 'redKey'"
};

// Why an action could not be done.
struct ActionFailure {
  enum class Why {
    NoWay,       // no way to its point on the ground
    OutOfReach,  // its volume is above or below the player
    Stopped,     // a walk was held by a collider
    Gone,        // its object was gone (or never shown) when the action came
    Standing,    // an enemy still standing after the fire given
  };
  Why why = Why::NoWay;
  std::size_t action = 0;  // its place in the plan
  std::string by;          // Stopped: the collider's object
  Vec3 at{0};              // where the player was
};

struct PlayOptions {
  float speed = 5;                       // the player's walk, units per second
  double probe = 8;                      // seconds stood still after the last action, to see what it led to
  double longest = 900;                  // no play lasts longer (seconds of real time)
  double epilogue = 0;                   // seconds played on after a win, until another scene is loaded
  std::vector<std::string> watch;        // objects whose first showing a play notes (Played::firstShown)
  std::shared_ptr<GroundCache> grounds;  // the grounds and ways planned so far, kept (none: each planned anew)
};

// What one play of a plan did.
struct Played {
  bool won = false;
  bool dead = false;                   // the level froze without being won (a mission-failed panel)
  std::vector<std::string> deadShown;  // what was shown as it froze
  long endFrame = 0;                   // the frame it was won, froze or the play ended in
  long planEndFrame = 0;               // the frame its last action was done in
  std::size_t done = 0;                // actions done
  std::optional<ActionFailure> failure;
  std::vector<std::pair<long, nlohmann::ordered_json>> steps;  // the player's inputs, at their frames
  std::vector<Vec3> trail;                                     // where the player went, a place every few frames
  std::vector<long> actionEnds;                                // the frame each action done was over in
  long frames = 0;
  std::map<std::string, long> firstShown;  // the frame each watched object was first active in
  std::vector<int> facts;                  // as the play ended (FactWatch)
  int progress = 0;                        // the changes of the facts seen along the play
};

// The state of the level that counts as progress: for every object on the way to the goal, whether
// it exists, is shown and is to be removed, and its components' public switches; the player's keys; the stored goal
// keys. Read every few frames of a play, so it is kept as handles and addresses, found once.
class FactWatch {
 public:
  FactWatch(World& world, const LevelPoints& points, const Goal& goal);
  std::vector<int> read(World& world) const;
  // The facts read, for the count of changes: each value a fact took that it had not taken before.
  void note(const std::vector<int>& facts);
  int changes() const { return changes_; }

 private:
  struct Entry {
    ObjectRef object;
    std::vector<const bool*> switches;
  };
  std::vector<Entry> entries_;
  ObjectRef player_;
  std::vector<std::string> keys_;
  std::vector<std::vector<int>> seen_;
  int changes_ = 0;
};

// Looks at the world during a play: as it ends (the probe's end, the freeze, the win or the epilogue
// after it), as it is won, and as its last action is done.
using PlayLook = std::function<void(World&, const Played&)>;
struct PlayLooks {
  PlayLook atEnd, atWin, atPlanEnd;
};
// Plays `plan` in the level of `goal` of `game`, from its start.
Played play(const std::shared_ptr<const Game>& game, const Goal& goal, const LevelPoints& points, const std::vector<Action>& plan,
            const PlayOptions& options, const PlayLooks& looks = {});

// Whether the player's "Use" press runs the use action itself: else a play adds the runner's "use"
// step, which a player's run refuses.
bool usePressTakes();
// Whether the runner has a player's run ("player": true), which a written play then is.
bool playerRuns();

// How near the player stands to what it uses (the rays reach 3 units) and, at the most, to what it
// shoots (nearer when the weapon's range is shorter).
inline constexpr float kUseReach = 2.2f;
inline constexpr float kFireReach = 20.0f;
class Weapon;
// The weapon the player holds (its model shown), or null; how near it is worth standing to shoot.
const Weapon* heldWeapon(World& world);
float fireReach(World& world);

}  // namespace mk
