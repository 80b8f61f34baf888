#pragma once
// What winning a level is. By default its end, as its level-flow components do it: the objects that
// carry a class of the level-flow family that stores progress (a level end trigger, an unlock
// trigger, a level-complete panel), reached when one of them stores progress, when a panel of them is
// shown or when another scene is loaded. A goal given by name instead: an object removed or shown,
// a stored key (at a value), a scene loaded.
#include "host/frame/frame_events.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mk {

class World;

struct Goal {
  enum class Kind { LevelEnd, Removed, Shown, Stored, Scene };
  Kind kind = Kind::LevelEnd;
  std::string level;                    // the scene played
  std::string name;                     // Removed and Shown: the object; Stored: the key; Scene: the scene
  std::optional<int> value;             // Stored: the value to reach; none: any write
  std::vector<std::string> ends;        // LevelEnd: the objects that carry an end component, in scene order
  std::set<std::string> keys;           // LevelEnd: the stored keys those components write
  std::vector<std::string> endClasses;  // LevelEnd: the end components' classes, beside `ends`
  std::vector<std::string> panels;      // LevelEnd: the ends without a volume, hidden at the start (shown at the end)

  // In words, for the summary: "the level's end ('exit', EndLevel2)", "'boss' removed".
  std::string words() const;
  // The objects whose state the goal is about (the ends, or the object named).
  std::vector<std::string> objects() const;
};

// The goal of the level the world has just started, by default or from a `--goal` text:
// "removed:ID", "shown:ID", "stored:KEY", "stored:KEY=N" or "scene:NAME". Throws InputError (naming
// `where`) for a goal that names nothing the level or game has, and for a level with no end when
// none is given.
Goal readGoal(World& world, const std::string& spec, const std::string& where);

// Whether the goal is reached by the frame just run (its events, and the world after it).
bool reached(const Goal& goal, World& world, const FrameEvents& events);

// The level-flow classes that end a level: those of the family that store progress.
bool endsLevel(const struct ClassInfo& info);

}  // namespace mk
