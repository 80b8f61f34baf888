// The keys of a run, one row each: how each is read and checked. In a runs file the same keys may
// stand at the top, as defaults for every run listed there.
#include "host/scenarios/scenario_rows.h"

#include "host/level/json_file.h"
#include "host/level/loader.h"
#include "platform/declare.h"
#include "platform/nearest_name.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>

namespace mk {

using nlohmann::json;

namespace {

// Bounds on what a scenario may ask, so that a run ends in a time the machine can give it.
constexpr int kMaxFps = WorldOptions::kMaxFps, kMaxGuiPasses = WorldOptions::kMaxGuiPasses, kMaxScreen = WorldOptions::kMaxScreen;
constexpr double kMaxSeconds = 3600;  // the last step and "until": an hour of play

bool sameKind(const json& v, json::value_t want) {
  if (want == json::value_t::number_float) return v.is_number();
  return v.type() == want;
}

// A table's names, for "did you mean".
template <class Rows>
std::vector<std::string> namesIn(const Rows& rows) {
  std::vector<std::string> out;
  for (auto& r : rows) out.emplace_back(r.name);
  return out;
}

// "a, b, ... or z", from a table's names.
template <class Rows>
std::string namesOf(const Rows& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    out += (i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ") + std::string(rows[i].name);
  return out;
}

GameRead read(const std::filesystem::path& path) {
  GameRead g{loadGame(path), nullptr};
  g.objects = std::make_shared<ObjectsById>(*g.game);
  return g;
}

GameRead gameAt(const std::filesystem::path& path, Games& games) {
  std::error_code ec;
  const std::string key = std::filesystem::weakly_canonical(path, ec).string();
  if (ec) return read(path);
  auto it = games.find(key);
  if (it == games.end()) it = games.emplace(key, read(path)).first;
  return it->second;
}

bool within(const json& v, int most) { return fitsInt(v) && v.get<int>() > 0 && v.get<int>() <= most; }

void positiveInt(const json& v, const Where& w, int most, int& out) {
  if (!within(v, most)) w.fail(fmt::format("must be an integer from 1 to {}", most));
  out = v;
}

void readSteps(RunReading& r, const json& v, const Where& w) {
  if (!v.is_array()) w.fail("must be an array of steps");
  r.run.steps.reserve(r.run.steps.size() + v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Where sw = w.at(std::to_string(i));
    const json& s = v[i];
    if (!s.is_object()) sw.fail("a step is an object with \"at\" and one action");
    if (!s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0 || s["at"].get<double>() > kMaxSeconds)
      sw.at("at").fail(fmt::format("every step needs \"at\": real seconds, from 0 to {}", kMaxSeconds));
    // The step's own keys looked up in the table; of two actions, the two first in the table are named.
    const std::vector<ActionRow>& rows = actionRows();
    const ActionRow* row = nullptr;
    const ActionRow* second = nullptr;
    for (auto& [k, x] : s.items())
      if (const ActionRow* a = rowNamed(rows, k)) {
        if (!row || a < row) second = row, row = a;
        else if (!second || a < second) second = a;
      }
    if (second) sw.fail(fmt::format("a step has one action, found '{}' and '{}'", row->name, second->name));
    if (!row) {
      // A key that is no action, named with the action it most likely meant.
      for (auto& [k, x] : s.items())
        if (const std::string meant = didYouMean(k, namesIn(rows)); k != "at" && !meant.empty())
          sw.at(k).fail(fmt::format("'{}' is not a step action{}", k, meant));
      sw.fail(fmt::format("a step needs an action ({})", namesOf(actionRows())));
    }
    for (auto& [k, x] : s.items())
      if (k != "at" && k != row->name && !row->extra.count(k))
        sw.at(k).fail(fmt::format("'{}' is not part of a {} step", k, row->name));
    if (!sameKind(s[row->name], row->value)) sw.at(row->name).fail(fmt::format("the value of {} has the wrong type", row->name));
    if (row->check) row->check(s, sw);
    r.run.steps.push_back({s["at"].get<double>(), row->name, s, sw.pointer});
    r.lastStep = std::max(r.lastStep, s["at"].get<double>());
  }
  // Steps are most often written in time order: sorted only when they are not.
  const auto earlier = [](const Step& x, const Step& y) { return x.at < y.at; };
  if (!std::is_sorted(r.run.steps.begin(), r.run.steps.end(), earlier))
    std::stable_sort(r.run.steps.begin(), r.run.steps.end(), earlier);
}

// The names of the step actions a player's run takes, for its refusals.
std::string playersActions() {
  std::vector<std::string> names;
  for (const ActionRow& row : actionRows())
    if (row.players && std::string_view(row.name) != "use") names.emplace_back(row.name);
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

// A player's run says that a person could do what it does: every step is one a player could take,
// and what it walks is the player.
void refuseWhatNoPlayerDoes(const Run& run, const std::string& file, const std::string& ptr, RunReading& reading) {
  const std::string why = "a player's run (\"player\": true, or --player) takes only what a person at the game does";
  if (run.editing) throw InputError(file, ptr + "/editing", why + ": it does not open the level editor");
  for (const Step& s : run.steps) {
    const ActionRow* row = actionRow(s.action);
    if (!row->players)
      throw InputError(
          file, s.pointer + pointerStep(s.action),
          fmt::format("{}, and no player can take a \"{}\" step (a player's steps are {})", why, s.action, playersActions()));
    if (s.action == "walk") {
      std::string id = s.data["walk"];
      const auto* carried = reading.objects ? reading.objects->named(id) : nullptr;
      if (!carried || !carried->contains("Player"))
        throw InputError(file, s.pointer + pointerStep("walk"),
                         fmt::format("{}: a player walks only the player (an object with a Player), not '{}'", why, id));
    }
  }
}

// clang-format off
// In reading order: the game first, since the scene and the steps are checked against it.
const std::vector<RunKeyRow> kRunKeys = {
  {"game", false, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_string()) w.fail("needs \"game\": the path of a game file");
     const auto gameFile = r.file.parent_path() / v.get<std::string>();
     // A game file that cannot be read at all (a folder, a device, too large) is named by the scenario's place for it.
     if (auto why = unreadable(gameFile)) w.fail(fmt::format("the game file {} {}", gameFile.string(), *why));
     GameRead g = gameAt(gameFile, r.games);
     r.run.game = std::move(g.game);
     r.objects = std::move(g.objects);
   }},
  {"name", false, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_string() || v.get<std::string>().empty()) w.fail("must be a non-empty string: what reports call the run");
     r.run.name = v;
   }},
  {"scene", false, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_string()) w.fail("must be a scene name");
     r.run.scene = v;
     if (r.run.game->indexOf(r.run.scene) < 0) w.fail(fmt::format("the game has no scene named '{}'", r.run.scene));
   }},
  {"fps", false, [](RunReading& r, const json& v, const Where& w) { positiveInt(v, w, kMaxFps, r.run.fps); }},
  {"screen", false, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_array() || v.size() != 2 || !within(v[0], kMaxScreen) || !within(v[1], kMaxScreen))
       w.fail(fmt::format("must be [width, height] in pixels, each from 1 to {}", kMaxScreen));
     r.run.screenWidth = v[0];
     r.run.screenHeight = v[1];
   }},
  {"guiPassesPerFrame", false, [](RunReading& r, const json& v, const Where& w) { positiveInt(v, w, kMaxGuiPasses, r.run.guiPassesPerFrame); }},
  {"editing", false, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_boolean()) w.fail("must be true or false");
     r.run.editing = v;
   }},
  {"player", false, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_boolean()) w.fail("must be true or false");
     r.run.player = v;
   }},
  // The file's keys are set at the start of every run, then the run's own.
  {"store", true, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_object()) w.fail("must be an object of integer values (null: absent)");
     for (auto& [k, x] : v.items()) {
       if (!fitsInt(x) && !x.is_null())
         w.at(k).fail(fmt::format("a stored value is an integer from {} to {}, or null for absent", INT_MIN, INT_MAX));
       r.run.store[k] = x.is_null() ? std::nullopt : std::optional<int>(x.get<int>());
     }
   }},
  {"ads", false, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_object()) w.fail("must be {\"interstitial\": bool, \"ready\": [placements]}");
     for (auto& [k, x] : v.items()) {
       if (k == "interstitial" && !x.is_boolean()) w.at(k).fail("must be true or false");
       else if (k == "ready" && (!x.is_array() || !std::all_of(x.begin(), x.end(), [](auto& p) { return p.is_string(); })))
         w.at(k).fail("must be an array of placement names");
       else if (k != "interstitial" && k != "ready") w.at(k).fail(fmt::format("unknown ads key '{}'", k));
     }
     r.run.ads = v;
   }},
  {"steps", false, readSteps},
  {"until", false, [](RunReading& r, const json& v, const Where& w) {
     if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > kMaxSeconds)
       w.fail(fmt::format("must be real seconds, from 0 to {}", kMaxSeconds));
     r.until = v;
   }},
};
// clang-format on

}  // namespace

const std::vector<RunKeyRow>& runKeyRows() { return kRunKeys; }

void checkRunsFileKeys(const json& doc, const std::string& file) {
  for (auto& [k, v] : doc.items()) {
    if (k == "runs" || rowNamed(kRunKeys, k)) continue;
    if (k == "scenario")
      throw InputError(file, pointerStep(k),
                       "an included run ({\"scenario\": path}) stands in \"runs\", not at the top of the file");
    std::vector<std::string> known = namesIn(kRunKeys);
    known.push_back("runs");
    throw InputError(file, pointerStep(k),
                     fmt::format("unknown scenario key '{}'{} (a runs file takes \"runs\" and defaults for every run: {})", k,
                                 didYouMean(k, known), namesOf(kRunKeys)));
  }
}

void checkRunKeys(const json& run, const std::string& file, const std::string& ptr) {
  for (auto& [k, v] : run.items())
    if (!rowNamed(kRunKeys, k))
      throw InputError(file, ptr + pointerStep(k),
                       fmt::format("unknown scenario key '{}'{} ({})", k, didYouMean(k, namesIn(kRunKeys)), namesOf(kRunKeys)));
}

Run readRun(const json& r, const json* defaults, const std::filesystem::path& file, const std::string& ptr, Games& games,
            bool asPlayer) {
  const std::string f = file.string();
  checkRunKeys(r, f, ptr);
  Run run;
  run.source = file.filename().string();
  RunReading reading{run, file, games};
  for (const RunKeyRow& row : kRunKeys) {
    const bool own = r.contains(row.name), shared = defaults && defaults->contains(row.name);
    // A default is named at its own place, at the top of the file.
    if (shared && (row.merges || !own))
      row.read(reading, (*defaults)[row.name], Where{f, pointerStep(row.name), run.game.get(), reading.objects.get()});
    if (own) row.read(reading, r[row.name], Where{f, ptr + pointerStep(row.name), run.game.get(), reading.objects.get()});
    if (!run.game) throw InputError(f, ptr + "/game", "needs \"game\": the path of a game file");
  }
  if (run.scene.empty()) run.scene = run.game->scenes.front().name;
  run.until = std::max(reading.lastStep, reading.until);
  run.player = run.player || asPlayer;
  if (run.player) refuseWhatNoPlayerDoes(run, f, ptr, reading);
  return run;
}

}  // namespace mk
