/*
 * Builds a scenario in JSON while the game is played. Each run goes through beginRun, any number
 * of step calls and endRun, which moves `current_` into `runs_`; scenario and write give only runs
 * that have ended. The store keys gather over all runs, so a later run's expectations also cover
 * keys met in earlier ones.
 */
#include "viewer/recording.h"

#include "host/frame/due.h"
#include "host/level/game.h"
#include "host/level/scene.h"
#include "host/scenarios/scenario_rows.h"
#include "host/frame/world.h"
#include "platform/player.h"

#include <algorithm>


namespace mk::viewer {

using nlohmann::ordered_json;

void Recording::beginRun(const Run& run) {
  current_ = ordered_json::object();
  current_["game"] = run.game->file.string();
  current_["scene"] = run.scene;
  current_["fps"] = run.fps;
  current_["screen"] = {run.screenWidth, run.screenHeight};
  current_["guiPassesPerFrame"] = run.guiPassesPerFrame;
  if (run.editing) current_["editing"] = true;  // replayed in edit mode too
  ordered_json store = ordered_json::object();
  for (auto& [k, v] : run.store) {
    // null stands for a key that is absent, which is not the same as a stored 0.
    store[k] = v ? ordered_json(*v) : ordered_json(nullptr);
    storeKeys_.insert(k);
  }
  current_["store"] = store;
  current_["ads"] = run.ads;
  current_["steps"] = ordered_json::array();
}

void Recording::step(long frame, int fps, nlohmann::json step) {
  ordered_json s;
  // The start of its frame: the runner applies it in that same frame.
  s["at"] = frameStart(frame, fps);
  // "at" was set first and so leads the written step; an "at" among the step's own keys would
  // replace its value.
  for (auto& [k, v] : step.items()) s[k] = v;
  current_["steps"].push_back(std::move(s));
}

void Recording::endRun(World& world, const Run& run, long frames) {
  // Frames count from 0: after 300 the last is 299. A run without frames gives 0, not -1.
  const long last = std::max(0L, frames - 1);
  ordered_json expect;
  expect["scene"] = world.activeSceneName();
  ordered_json store = ordered_json::object();
  for (auto& k : storeKeys_) store[k] = world.store().has(k) ? ordered_json(world.store().getInt(k)) : ordered_json(nullptr);
  expect["store"] = store;
  ordered_json active = ordered_json::object();
  // Takes inactive objects too, recorded as false.
  forEachInTrees(world.roots(), [&](SceneObject& o) { active[o.id()] = o.active(); });
  expect["active"] = active;
  if (const SceneObject* player = findPlayerObject(world)) {
    const Vec3 p = player->position();
    expect["position"] = {{player->id(), {p.x, p.y, p.z}}};
  }
  if (world.quitRequested()) expect["quit"] = true;
  ordered_json s;
  s["at"] = frameStart(last, run.fps);
  s["expect"] = expect;
  current_["steps"].push_back(std::move(s));
  current_["until"] = frameStart(last, run.fps);
  // A session of a person's input alone replays as a player's run, which says so: steps a player
  // takes, and walks of the player only.
  ObjectsById objects(*run.game);
  // Says whether one step is a player's: a walk must name a known object that has "Player", and
  // then the first action row found in the step decides. The expectation step just added is judged
  // as well.
  const auto players = [&](const ordered_json& step) {
    if (step.contains("walk")) {
      const auto* carried = objects.named(step["walk"].get<std::string>());
      if (!carried || !carried->contains("Player")) return false;
    }
    for (const ActionRow& row : actionRows())
      if (step.contains(row.name)) return row.players;
    return false;
  };
  const auto& steps = current_["steps"];
  if (!run.editing && std::all_of(steps.begin(), steps.end(), players)) {
    // A new key would go to the end of an ordered object, so the run is copied key by key to put
    // "player" right after "ads".
    ordered_json marked;
    for (auto& [k, v] : current_.items()) {
      marked[k] = v;
      if (k == "ads") marked["player"] = true;
    }
    current_ = std::move(marked);
  }
  runs_.push_back(std::move(current_));
}

// Works on the text of the paths, so neither needs to exist: for /rec/a/s.json the game
// /rec/games/g.json becomes ../games/g.json.
std::string Recording::gameNamed(const std::filesystem::path& game, const std::filesystem::path& file) {
  const auto dir = std::filesystem::absolute(file).parent_path();
  return std::filesystem::absolute(game).lexically_normal().lexically_proximate(dir).string();
}

ordered_json Recording::scenario(const std::filesystem::path& file) const {
  ordered_json runs = ordered_json::array();
  // Each run is copied, so `runs_` keeps the game's path as given and the same recording can be
  // written for another folder.
  for (auto r : runs_) {
    r["game"] = gameNamed(r["game"].get<std::string>(), file);
    runs.push_back(std::move(r));
  }
  return ordered_json{{"runs", runs}};
}

void Recording::write(std::ostream& out, const std::filesystem::path& file) const { out << scenario(file).dump(2) << "\n"; }

}  // namespace mk::viewer
