#include "host/playtest/playtest.h"

#include "host/frame/due.h"
#include "host/frame/world.h"
#include "host/io/memory_store.h"
#include "host/level/game.h"
#include "host/playtest/map_picture.h"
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

ordered_json vecJson(Vec3 v) { return ordered_json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)}); }

}  // namespace

std::vector<std::string> levelScenes(const Game& game) {
  std::vector<std::string> out;
  for (const SceneFile& sf : game.scenes) {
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
  atStart(game, scene, [&](World& w) {
    out.goal = readGoal(w, options.goal, "--goal");
    points = readPoints(w, out.goal);
  });
  out.result = search(game, out.goal, points, options.search);
  // The play found, once more, to write it down, explain it and draw it.
  PlayOptions last = options.search.play;
  if (out.result.won) last.epilogue = kEpilogue;
  const std::vector<std::string> keys = storedKeysOf(*game);
  ordered_json expect = ordered_json::object();
  // The map shows the level as the last action left it (a won level may have gone on to the next scene).
  bool drawn = false;
  PlayLooks looks;
  looks.atPlanEnd = [&](World& w, const Played& p) {
    if (!options.picture || !out.result.won) return;
    out.map = drawMap(w, out.goal, points, p, nullptr);
    drawn = true;
  };
  looks.atWin = [&](World& w, const Played& p) {
    if (options.picture && !drawn && w.activeSceneName() == out.goal.level) out.map = drawMap(w, out.goal, points, p, nullptr);
  };
  looks.atEnd = [&](World& w, const Played& p) {
    if (!p.won) {
      out.blocker = explain(w, out.goal, points, out.result);
      if (options.picture) out.map = drawMap(w, out.goal, points, p, &out.blocker);
      return;
    }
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
  if (!out.result.won) return out;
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
    s["at"] = frameStart(frame, 60);
    for (auto& [k, v] : step.items()) s[k] = v;
    steps.push_back(s);
  }
  ordered_json end = ordered_json::object();
  end["at"] = frameStart(played.frames - 1, 60);
  end["expect"] = expect;
  steps.push_back(end);
  run["steps"] = steps;
  out.run = run;
  (void)vecJson;
  return out;
}

}  // namespace mk
