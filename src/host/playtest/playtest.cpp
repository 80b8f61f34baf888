/*
 * Runs one level through the search, then plays the plan it returned once more, with looks
 * attached that gather the map, the blocker and the state to expect. A win comes out as a scenario
 * run built from that replay's inputs, a loss as a blocker. When plays froze the level and no
 * other blocker was found, a copy of the level without what showed the failure is searched too, to
 * tell whether and how soon it could be won. Goal and points are read first, from a world just
 * started, because both the search and the replay work from them.
 */
#include "host/playtest/playtest.h"

#include "host/frame/due.h"
#include "host/frame/world.h"
#include "host/io/memory_store.h"
#include "host/level/game.h"
#include "host/playtest/map_picture.h"
#include "host/playtest/written_play.h"
#include "host/scenarios/play_summary.h"
#include "host/scenarios/runner.h"
#include "platform/declare.h"

#include <fmt/format.h>

namespace mk {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Seconds played on after a win, for the next scene to come (a level end fades for 3 s first).
constexpr double kEpilogue = 5;

// The level as its first frame leaves it, for `look`.
void atStart(const std::shared_ptr<const Game>& game, const std::string& scene, const std::function<void(World&)>& look) {
  // The run is given no steps, so no input has touched the level when `runEnded` hands its world
  // over, and the fresh store keeps keys saved by other plays out of it. Callers copy what they
  // need inside `look` and keep no pointer into the world.
  Scenario s;
  s.file = "<playtest>";
  Run run;
  run.source = "<playtest>";
  run.game = game;
  run.scene = scene;
  s.runs.push_back(run);
  MemoryStore store;
  RunOptions ro;
  ro.runEnded = [&](World& w, const Run&) { look(w); };
  runScenario(s, store, ro);
}

// The level data's object of that id, at any depth.
json* objectIn(json& list, const std::string& id) {
  // Depth first, an object before its children. The pointer leads into `list` itself, so a write
  // through it changes the document; it holds only while no array on the way to it is resized.
  for (json& o : list) {
    if (o.value("id", "") == id) return &o;
    if (o.contains("children"))
      if (json* found = objectIn(o["children"], id)) return found;
  }
  return nullptr;
}

// The game with these fields of the scene's components left empty: what would happen without them.
std::shared_ptr<const Game> without(const Game& game, const std::string& scene, const std::vector<NamedBy>& fields) {
  // The edit goes into copies of the game and of the scene's document, so the caller's game can
  // still be played unchanged afterwards.
  auto changed = std::make_shared<Game>(game);
  const int index = game.indexOf(scene);
  SceneFile& sf = changed->scenes[static_cast<std::size_t>(index)];
  json doc = *sf.document();
  // Object, class and field must all match: another component of the same object keeps its value
  // even if it has a field of that name.
  for (const NamedBy& n : fields)
    if (json* o = objectIn(doc["objects"], n.by))
      for (json& c : (*o)["components"])
        if (c.value("type", "") == n.className) c[n.field] = nullptr;
  // The changed document takes the place of the scene's text, and the built scenes copied along
  // with the game are dropped, or plays could still start from the level as it was before the
  // edit.
  sf.given = std::make_shared<const json>(std::move(doc));
  sf.text = nullptr;
  changed->built.assign(changed->scenes.size(), nullptr);
  return changed;
}

// A field of a component with a time in seconds, such as a time limit's: its value and name.
std::optional<std::pair<std::string, double>> seconds(const Component& c) {
  // The first public field in seconds that holds a number is taken, in the order the class lists
  // them; later ones are not looked at.
  for (const FieldInfo& f : c.classInfo().fields)
    if (f.visibility == Visibility::Public && f.unit == "s") {
      const json v = fieldValue(f, f.address(c));
      if (v.is_number()) return std::make_pair(f.name, v.get<double>());
    }
  return std::nullopt;
}

// Every play froze the level (a mission failed): what showed the failure, and whether the level can
// be won without it, and how soon.
std::optional<Blocker> explainFreeze(const std::shared_ptr<const Game>& game, const LevelOutcome& out, const LevelPoints& points,
                                     const PlaytestOptions& options) {
  // Needs at least one death, which the caller checks. The first one kept stands for all, and of
  // what it showed, the first object that some component names is taken as the failure.
  const Tried& death = out.result.deaths.front();
  std::vector<NamedBy> showers;
  std::string failure;
  for (const std::string& id : death.played.deadShown)
    if (auto it = points.namedBy.find(id); it != points.namedBy.end()) {
      failure = id;
      showers = it->second;
      break;
    }
  if (showers.empty()) return std::nullopt;
  // What each of them is, as the level starts.
  struct Shower {
    NamedBy field;
    std::optional<std::pair<std::string, double>> time;
  };
  // The level data gives only names, so the level is started once to read the time each naming
  // component really holds.
  std::vector<Shower> found;
  atStart(game, out.scene, [&](World& w) {
    for (const NamedBy& n : showers)
      if (const SceneObject* o = w.findById(n.by))
        for (const auto& c : o->components())
          if (c->classInfo().name == n.className) found.push_back({n, seconds(*c)});
  });
  if (found.empty()) return std::nullopt;
  // Comparing the two booleans with `>` puts components with a time first, since a time limit
  // explains more than a bare switch; the stable sort keeps the order of naming among equals.
  std::stable_sort(found.begin(), found.end(),
                   [](const Shower& a, const Shower& b) { return a.time.has_value() > b.time.has_value(); });
  const Shower& first = found.front();
  // All the naming fields are emptied, not just the first one's: any one left could still show the
  // failure. Points are then read anew, as the emptied fields no longer lead from one object to
  // another.
  const auto relaxed = without(*game, out.scene, showers);
  LevelPoints relaxedPoints;
  Goal goal = out.goal;
  atStart(relaxed, out.scene, [&](World& w) { relaxedPoints = readPoints(w, goal); });
  SearchOptions so = options.search;
  so.note = nullptr;
  so.play.grounds = nullptr;  // another level: its grounds are its own
  so.budget /= 2;             // half again for the level without it
  // Noting when the component's object first shows gives the moment its count can begin, used for
  // `from` below.
  so.play.watch = {first.field.by};
  const SearchResult r = search(relaxed, goal, relaxedPoints, so);
  Blocker b;
  b.objective = goal.words();
  b.object = first.field.by;
  const std::string who = fmt::format("'{}' ({})", first.field.by, first.field.className);
  if (!r.won) {
    b.why = fmt::format("every play found shows '{}' first ({} switches it on), and without it no way to win was found either",
                        failure, who);
    return b;
  }
  // The limit is held against the time since its object showed, not since the level's start. With
  // a win at 90 s and the object first shown at 10 s, the text says 80 s; an object never noted,
  // or shown at once, gives 0 and the shorter wording.
  const double took = frameStart(r.played.endFrame, 60);
  auto started = r.played.firstShown.find(first.field.by);
  const double from = started == r.played.firstShown.end() ? 0 : frameStart(started->second, 60);
  if (first.time) {
    const std::string limit = fmt::format("{:g} s (its {})", first.time->second, first.time->first);
    b.why = from > 0 ? fmt::format(
                           "the quickest way found wins the level {:.1f} s after {} starts counting ({:.1f} s in), and its limit "
                           "is {}: it shows '{}' first",
                           took - from, who, from, limit, failure)
                     : fmt::format(
                           "the quickest way found wins the level {:.1f} s in, and the time limit {} is {}: it shows '{}' first",
                           took, who, limit, failure);
  } else {
    b.why = fmt::format("every play found shows '{}' first ({} switches it on); without it the quickest way found takes {:.1f} s",
                        failure, who, took);
  }
  return b;
}

}  // namespace

std::vector<std::string> levelScenes(const Game& game) {
  std::vector<std::string> out;
  for (const SceneFile& sf : game.scenes) {
    // Both marks may sit on different objects, so they are gathered over the whole scene. The
    // shape of each component is checked before its type is read, and a class the registry doesn't
    // know can't count as an end.
    bool player = false, end = false;
    sf.forEachObject([](std::string_view, bool hasComponents) { return hasComponents; },
                     [&](const json& o) {
                       for (const json& c : o["components"]) {
                         if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
                         const std::string type = c["type"];
                         player |= type == "Player";
                         if (const ClassInfo* info = Registry::instance().find(type)) end |= endsLevel(*info);
                       }
                     });
    if (player && end) out.push_back(sf.name);
  }
  return out;
}

LevelOutcome playtestLevel(const std::shared_ptr<const Game>& game, const std::string& scene, const PlaytestOptions& options) {
  LevelOutcome out;
  out.scene = scene;
  LevelPoints points;
  // The goal comes first because the points are ranked by their distance from it.
  atStart(game, scene, [&](World& w) {
    out.goal = readGoal(w, options.goal, "--goal");
    points = readPoints(w, out.goal);
  });
  SearchOptions so = options.search;
  // One cache serves the search and the replay, so ways already planned are not planned again.
  if (!so.play.grounds) so.play.grounds = std::make_shared<GroundCache>();
  out.result = search(game, out.goal, points, so);
  // The play found, once more, to write it down, explain it and draw it.
  PlayOptions last = so.play;
  if (out.result.won) last.epilogue = kEpilogue;
  const std::vector<std::string> keys = storedKeysOf(*game);
  ordered_json expect = ordered_json::object();
  // The map shows the level as the last action left it (a won level may have gone on to the next scene).
  bool drawn = false;
  PlayLooks looks;
  // Only a won plan is drawn here; for a lost one the map waits for `atEnd`, where the blocker to
  // mark on it is known.
  looks.atPlanEnd = [&](World& w, const Played& p) {
    if (!options.picture || !out.result.won) return;
    out.map = drawMap(w, out.goal, points, p, nullptr);
    drawn = true;
  };
  looks.atWin = [&](World& w, const Played& p) {
    // Covers a win that comes before the last action's look has drawn. Once another scene is
    // active, the goal's points would not fit the world, so nothing is drawn.
    if (options.picture && !drawn && w.activeSceneName() == out.goal.level) out.map = drawMap(w, out.goal, points, p, nullptr);
  };
  looks.atEnd = [&](World& w, const Played& p) {
    if (!p.won) {
      // The explanation needs the living world, so it is made inside the look, and before the map
      // that shows it.
      out.blocker = explain(w, out.goal, points, out.result);
      if (options.picture) out.map = drawMap(w, out.goal, points, p, &out.blocker);
      return;
    }
    // Read after the epilogue, so the scene may already be the next one. The goal's panels are
    // looked up only while its own level is still active; stored keys are noted in either case.
    expect["scene"] = w.activeSceneName();
    ordered_json stored = ordered_json::object();
    for (const std::string& k : keys)
      if (w.store().has(k)) stored[k] = w.store().getInt(k, 0);
    if (!stored.empty()) expect["store"] = stored;
    if (w.activeSceneName() == out.goal.level) {
      ordered_json shown = ordered_json::object();
      for (const std::string& id : out.goal.panels)
        if (const SceneObject* o = w.findById(id)) shown[id] = o->active();
      if (!shown.empty()) expect["active"] = shown;
    }
  };
  const Played played = play(game, out.goal, points, out.result.plan, last, looks);
  if (!out.result.won) {
    // Comes after the replay because it starts plays of its own, and only when the world itself
    // gave no blocker.
    if (!out.blocker.found && !out.result.deaths.empty())
      if (auto b = explainFreeze(game, out, points, options)) out.blocker = *b;
    return out;
  }
  out.playSeconds = frameStart(played.endFrame, 60);
  ordered_json run = ordered_json::object();
  run["scene"] = scene;
  if (playerRuns()) run["player"] = true;
  ordered_json store = ordered_json::object();
  for (const std::string& k : keys) store[k] = nullptr;  // from a fresh start, as the search played it
  if (!store.empty()) run["store"] = store;
  ordered_json steps = ordered_json::array();
  for (const auto& [frame, step] : played.steps) {
    ordered_json s = ordered_json::object();
    // `at` is set before the step's own fields so that it stands first in the written step: the
    // ordered JSON keeps the order of insertion.
    s["at"] = stepTime(frame, 60);
    for (auto& [k, v] : step.items()) s[k] = v;
    steps.push_back(s);
  }
  ordered_json end = ordered_json::object();
  // Frames count from 0, so after 600 frames played the expectation stands at frame 599, the last
  // one, where `atEnd` read the state.
  end["at"] = stepTime(played.frames - 1, 60);
  end["expect"] = expect;
  steps.push_back(end);
  run["steps"] = steps;
  out.run = run;
  return out;
}

}  // namespace mk
