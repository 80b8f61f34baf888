#pragma once
// What a player can do in a level, read from its objects through the class declarations: the points
// of interest (trigger volumes to walk into, things to look at and use, enemies to shoot, buttons to
// click) and what leads to what (a component naming an object it switches or calls, a counter
// counting a tag, a key opening a door), which tells the search which points bring the goal nearer
// and the explanation why one was not reached.
#include "host/playtest/goal.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mk {

class SceneObject;
class World;

enum class Approach {
  Enter,  // walk into its trigger volume (holding "Use" there once inside)
  Use,    // stand near, look at it and press "Use"
  Fire,   // stand within range, look at it and fire until it is gone
  Click,  // click its button on the screen
  Wait,   // stand where it is until something on the way to the goal changes (a wall that goes later)
};
const char* approachName(Approach a);  // "enter", "use", "fire", "click"

struct Point {
  Approach approach = Approach::Enter;
  std::string id;         // the object
  std::string className;  // the component that makes it one
  float dwell = 1;        // the longest a stay is worth there, in seconds: a countdown the class names
  Vec3 at{0};             // where it was at the level's start (the map shows what was taken there)
};

// One object naming another in a field of a component (a switch target, a reference, a listener).
struct NamedBy {
  std::string by;         // the naming object
  std::string className;  // its component's class
  std::string field;
};

// A counter: a component that counts the active objects of a tag.
struct Counting {
  std::string by, className, tag;
};

// A lock and its key, by the name both carry.
struct Lock {
  std::string door, doorClass, keyName;
};
struct KeyItem {
  std::string id, className, name;
};

struct LevelPoints {
  std::vector<Point> points;  // in scene order
  // Steps from the goal back through what leads to what: the goal's objects 0, what switches them 1,
  // ... Objects in no such chain are absent; ways that open (doors, switched walls) and what opens
  // them come after every chain.
  std::map<std::string, int> depth;
  std::map<std::string, std::vector<NamedBy>> namedBy;
  std::vector<Counting> counters;
  std::vector<Lock> locks;
  std::vector<KeyItem> keys;
  // Objects whose solid collider something may take away (switched, moved, removed, a door).
  std::set<std::string> opening;
  std::set<std::string> usableTags;     // the tags a ray of the level acts on, and the use action's "Usable"
  std::map<std::string, int> switches;  // how many public switches (booleans) the components of an object have
  std::map<std::string, std::vector<std::string>> taggedAtStart;  // the active objects of each counted tag

  bool relevant(const std::string& id) const { return depth.count(id) > 0; }
  int depthOf(const std::string& id) const {
    auto it = depth.find(id);
    return it == depth.end() ? 1000 : it->second;
  }
  const Point* point(const std::string& id, Approach a) const;
};

// Read from the level as the world has just started it.
LevelPoints readPoints(World& world, const Goal& goal);

// The object a ray or the walker aims at for an object: its own collider's centre, else the first
// collider beneath it, else its position.
Vec3 aimOf(const SceneObject& o);

}  // namespace mk
