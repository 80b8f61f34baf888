/*
 * Turns a goal text, or the level's own end components, into a Goal, and tests that goal against a
 * frame. The goal has to be read at the start of the level, because it notes the scene's name and
 * which panels are hidden then, and the later test compares with both. Stores and scene loads are
 * seen only in the events passed in, so a frame that is not tested can hide a win.
 */
#include "host/playtest/goal.h"

#include "host/frame/world.h"
#include "host/level/scene.h"
#include "platform/declare.h"

#include <fmt/format.h>

#include <charconv>

namespace mk {

// Belonging to the family is not enough: a level-flow class that stores nothing does not end a
// level.
bool endsLevel(const ClassInfo& info) { return info.family == "levelflow" && !info.storedKeys.empty(); }

std::string Goal::words() const {
  switch (kind) {
    case Kind::LevelEnd: {
      std::string list;
      // One index reads both lists, so they must be filled in pairs.
      for (std::size_t i = 0; i < ends.size(); ++i) list += fmt::format("{}'{}' ({})", i ? ", " : "", ends[i], endClasses[i]);
      return "the level's end: " + list;
    }
    case Kind::Removed: return fmt::format("'{}' removed", name);
    case Kind::Shown: return fmt::format("'{}' shown", name);
    case Kind::Stored:
      return value ? fmt::format("the stored \"{}\" at {}", name, *value) : fmt::format("the stored \"{}\" written", name);
    case Kind::Scene: return fmt::format("the scene '{}' loaded", name);
  }
  return {};
}

// Stored and Scene goals are about no object, so the list is empty for them.
std::vector<std::string> Goal::objects() const {
  if (kind == Kind::LevelEnd) return ends;
  if (kind == Kind::Removed || kind == Kind::Shown) return {name};
  return {};
}

Goal readGoal(World& world, const std::string& spec, const std::string& where) {
  Goal g;
  g.level = world.activeSceneName();
  // Throws in spite of its return type, so the code after a call may count on the check having
  // passed.
  auto fail = [&](const std::string& why) -> Goal { throw InputError(where, "", why); };
  if (spec.empty()) {
    forEachInTrees(world.roots(), [&](SceneObject& o) {
      for (const auto& c : o.components())
        if (endsLevel(c->classInfo())) {
          g.ends.push_back(o.id());
          g.endClasses.push_back(c->classInfo().name);
          for (const std::string& k : c->classInfo().storedKeys) g.keys.insert(k);
          // Only panels hidden now are noted; one already showing would count as a win in the
          // first test.
          if (!o.active() && !(o.collider() && o.collider()->trigger())) g.panels.push_back(o.id());
          // One end component per object: its ids stay single and the two lists equally long, and
          // keys of a second one are not gathered.
          break;
        }
    });
    if (g.ends.empty())
      fail(
          fmt::format("scene '{}' has no level end (no level end trigger, unlock trigger or level-complete panel): name "
                      "what winning it is with --goal",
                      g.level));
    return g;
  }
  const auto colon = spec.find(':');
  // Splits at the first colon only, so "scene:a:b" names the scene "a:b".
  const std::string kind = spec.substr(0, colon), rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (colon == std::string::npos || rest.empty())
    fail(fmt::format("'{}' is no goal: give removed:ID, shown:ID, stored:KEY, stored:KEY=N or scene:NAME", spec));
  g.name = rest;
  if (kind == "removed" || kind == "shown") {
    g.kind = kind == "removed" ? Goal::Kind::Removed : Goal::Kind::Shown;
    // An object missing from the start would count as removed at once.
    if (!world.findById(rest)) fail(fmt::format("scene '{}' has no object '{}'", g.level, rest));
  } else if (kind == "stored") {
    g.kind = Goal::Kind::Stored;
    if (const auto eq = rest.find('='); eq != std::string::npos) {
      g.name = rest.substr(0, eq);
      int v = 0;
      const std::string number = rest.substr(eq + 1);
      const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
      // The number must use up the whole text: "3x" stops early, while an empty text or one too
      // large for an int gives an error. "=5" fails for its empty key.
      if (ec != std::errc() || end != number.data() + number.size() || g.name.empty())
        fail(fmt::format("'{}': give stored:KEY=N with N a whole number", spec));
      g.value = v;
    }
  } else if (kind == "scene") {
    g.kind = Goal::Kind::Scene;
    if (world.game().indexOf(rest) < 0) fail(fmt::format("the game has no scene '{}'", rest));
  } else {
    fail(fmt::format("'{}' is no kind of goal: give removed:ID, shown:ID, stored:KEY, stored:KEY=N or scene:NAME", kind));
  }
  return g;
}

bool reached(const Goal& g, World& world, const FrameEvents& events) {
  // An object not found in another scene says nothing about the goal, so Removed and Shown hold
  // only in the goal's own scene.
  const bool left = world.activeSceneName() != g.level;
  switch (g.kind) {
    case Goal::Kind::LevelEnd: {
      // A scene loaded (the next one, or this one again: the machine player presses no menu's
      // button that replays it), progress stored, or a panel shown.
      if (left) return true;
      for (const FrameEvent& e : events) {
        // Catches the same level loaded again, where the scene's name does not change.
        if (std::holds_alternative<SceneLoaded>(e) && world.frame() > 1) return true;  // the first frame's is the start
        // For the level's end any value written to one of its keys will do.
        if (const auto* w = std::get_if<StoreWritten>(&e); w && g.keys.count(w->key)) return true;
      }
      // A level-complete panel shown.
      for (const std::string& id : g.panels)
        if (const SceneObject* o = world.findById(id); o && o->active()) return true;
      return false;
    }
    case Goal::Kind::Removed: return !left && !world.findById(g.name);
    case Goal::Kind::Shown: {
      const SceneObject* o = left ? nullptr : world.findById(g.name);
      return o && o->active();
    }
    case Goal::Kind::Stored:
      // Without a value any write of the key counts; with one, only a write of exactly that
      // number, not a larger one.
      for (const FrameEvent& e : events)
        if (const auto* w = std::get_if<StoreWritten>(&e); w && w->key == g.name && (!g.value || w->value == *g.value))
          return true;
      return false;
    case Goal::Kind::Scene: return world.activeSceneName() == g.name;
  }
  return false;
}

}  // namespace mk
