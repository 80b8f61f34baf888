#include "host/runner.h"

#include "host/scenario_rows.h"

#include "host/loader.h"
#include "host/recorder.h"
#include "host/world.h"
#include "platform/declare.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>

namespace mk {

using nlohmann::json;

namespace {

constexpr double kEpsilon = 1e-9;
// Bounds on what a scenario may ask, so that a run ends in a time the machine can give it.
constexpr int kMaxFps = 1000, kMaxGuiPasses = 16, kMaxScreen = 16384;
constexpr double kMaxSeconds = 3600;  // the last step and "until": an hour of play

[[noreturn]] void fail(const std::string& file, const std::string& ptr, const std::string& reason) {
  throw InputError(file, ptr, reason);
}

bool sameKind(const json& v, json::value_t want) {
  if (want == json::value_t::number_float) return v.is_number();
  return v.type() == want;
}

// "hold, release, ... or expect", from the table.
std::string actionNames() {
  std::string out;
  const auto& rows = actionRows();
  for (std::size_t i = 0; i < rows.size(); ++i) out += (i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ") + std::string(rows[i].name);
  return out;
}

// The games a scenario's runs name, by canonical path: each is read and checked once however many runs play it.
using Games = std::map<std::string, std::shared_ptr<const Game>>;

std::shared_ptr<const Game> gameAt(const std::filesystem::path& path, Games& games) {
  std::error_code ec;
  const std::string key = std::filesystem::weakly_canonical(path, ec).string();
  if (ec) return loadGame(path);
  auto it = games.find(key);
  if (it == games.end()) it = games.emplace(key, loadGame(path)).first;
  return it->second;
}

// A run's own keys first, then the defaults of its scenario file (its keys but "runs").
Run readRun(const json& r, const json* defaults, const std::filesystem::path& file, const std::string& ptr, Games& games) {
  const std::string f = file.string();
  static const std::set<std::string> keys = {"game", "scene", "fps", "screen", "guiPassesPerFrame", "store", "ads", "steps", "until",
                                           "editing"};
  auto get = [&](const char* k) -> const json* {
    if (r.contains(k)) return &r[k];
    if (defaults && defaults->contains(k)) return &(*defaults)[k];
    return nullptr;
  };
  for (auto& [k, v] : r.items())
    if (!keys.count(k)) fail(f, ptr + pointerStep(k), fmt::format("unknown scenario key '{}'", k));
  Run run;
  run.source = file.filename().string();
  const json* game = get("game");
  if (!game || !game->is_string()) fail(f, ptr + "/game", "needs \"game\": the path of a game file");
  const auto gameFile = file.parent_path() / game->get<std::string>();
  // A game file that cannot be read at all (a folder, a device, too large) is named by the scenario's place for it.
  if (auto why = unreadable(gameFile)) fail(f, ptr + "/game", fmt::format("the game file {} {}", gameFile.string(), *why));
  run.game = gameAt(gameFile, games);
  if (const json* s = get("scene")) {
    if (!s->is_string()) fail(f, ptr + "/scene", "must be a scene name");
    run.scene = *s;
    if (run.game->indexOf(run.scene) < 0) fail(f, ptr + "/scene", fmt::format("the game has no scene named '{}'", run.scene));
  } else {
    run.scene = run.game->scenes.front().name;
  }
  auto within = [](const json& v, int most) { return fitsInt(v) && v.get<int>() > 0 && v.get<int>() <= most; };
  auto positiveInt = [&](const char* k, int most, int& out) {
    if (const json* v = get(k)) {
      if (!within(*v, most)) fail(f, ptr + "/" + k, fmt::format("must be an integer from 1 to {}", most));
      out = *v;
    }
  };
  positiveInt("fps", kMaxFps, run.fps);
  positiveInt("guiPassesPerFrame", kMaxGuiPasses, run.guiPassesPerFrame);
  if (const json* e = get("editing")) {
    if (!e->is_boolean()) fail(f, ptr + "/editing", "must be true or false");
    run.editing = *e;
  }
  if (const json* s = get("screen")) {
    if (!s->is_array() || s->size() != 2 || !within((*s)[0], kMaxScreen) || !within((*s)[1], kMaxScreen))
      fail(f, ptr + "/screen", fmt::format("must be [width, height] in pixels, each from 1 to {}", kMaxScreen));
    run.screenWidth = (*s)[0];
    run.screenHeight = (*s)[1];
  }
  if (r.contains("store")) {  // a run's own keys only: earlier runs' values live in the store
    if (!r["store"].is_object()) fail(f, ptr + "/store", "must be an object of integer values (null: absent)");
    for (auto& [k, v] : r["store"].items()) {
      if (!fitsInt(v) && !v.is_null())
        fail(f, ptr + "/store" + pointerStep(k), fmt::format("a stored value is an integer from {} to {}, or null for absent", INT_MIN, INT_MAX));
      run.store[k] = v.is_null() ? std::nullopt : std::optional<int>(v.get<int>());
    }
  }
  if (const json* a = get("ads")) {
    if (!a->is_object()) fail(f, ptr + "/ads", "must be {\"interstitial\": bool, \"ready\": [placements]}");
    for (auto& [k, v] : a->items()) {
      if (k == "interstitial" && !v.is_boolean()) fail(f, ptr + "/ads/interstitial", "must be true or false");
      else if (k == "ready" && (!v.is_array() || !std::all_of(v.begin(), v.end(), [](auto& x) { return x.is_string(); })))
        fail(f, ptr + "/ads/ready", "must be an array of placement names");
      else if (k != "interstitial" && k != "ready") fail(f, ptr + "/ads" + pointerStep(k), fmt::format("unknown ads key '{}'", k));
    }
    run.ads = *a;
  }
  const json* steps = get("steps");
  if (steps && !steps->is_array()) fail(f, ptr + "/steps", "must be an array of steps");
  double last = 0;
  for (std::size_t i = 0; steps && i < steps->size(); ++i) {
    const std::string sp = fmt::format("{}/steps/{}", r.contains("steps") ? ptr : std::string(), i);
    const json& s = (*steps)[i];
    if (!s.is_object()) fail(f, sp, "a step is an object with \"at\" and one action");
    if (!s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0 || s["at"].get<double>() > kMaxSeconds)
      fail(f, sp + "/at", fmt::format("every step needs \"at\": real seconds, from 0 to {}", kMaxSeconds));
    const ActionRow* row = nullptr;
    for (auto& a : actionRows())
      if (s.contains(a.name)) {
        if (row) fail(f, sp, fmt::format("a step has one action, found '{}' and '{}'", row->name, a.name));
        row = &a;
      }
    if (!row) fail(f, sp, fmt::format("a step needs an action ({})", actionNames()));
    for (auto& [k, v] : s.items())
      if (k != "at" && k != row->name && !row->extra.count(k))
        fail(f, sp + pointerStep(k), fmt::format("'{}' is not part of a {} step", k, row->name));
    if (!sameKind(s[row->name], row->value))
      fail(f, sp + "/" + row->name, fmt::format("the value of {} has the wrong type", row->name));
    if (row->check) row->check(s, Where{f, sp});
    run.steps.push_back({s["at"].get<double>(), row->name, s, sp});
    last = std::max(last, s["at"].get<double>());
  }
  std::stable_sort(run.steps.begin(), run.steps.end(), [](const Step& x, const Step& y) { return x.at < y.at; });
  run.until = last;
  if (const json* u = get("until")) {
    if (!u->is_number() || u->get<double>() < 0 || u->get<double>() > kMaxSeconds)
      fail(f, ptr + "/until", fmt::format("must be real seconds, from 0 to {}", kMaxSeconds));
    run.until = std::max(last, u->get<double>());
  }
  return run;
}

}  // namespace

namespace {

// Bounds on what one scenario may pull in through includes, each include counted as often as it is
// read: a few small files that include one another many times over would otherwise ask for more
// reading than the machine can give.
constexpr std::size_t kMaxScenarioFiles = 256, kMaxRuns = 256;

}  // namespace

Scenario loadScenario(const std::filesystem::path& file) {
  Scenario s;
  s.file = file.string();
  Games games;
  // The files being read, outermost first, each with the next of its runs: a file that includes one
  // of these includes itself. Read with a list of our own, not the call stack, so a long chain of
  // includes is bounded by kMaxScenarioFiles and never by the stack.
  struct Reading {
    std::filesystem::path file;
    std::string key;
    json doc;
    std::size_t next = 0;
  };
  std::vector<Reading> open;
  auto addRun = [&](const json& r, const json* defaults, const std::filesystem::path& f, const std::string& ptr) {
    if (s.runs.size() == kMaxRuns)
      fail(f.string(), ptr, fmt::format("the scenario has more than {} runs, counting those it includes", kMaxRuns));
    s.runs.push_back(readRun(r, defaults, f, ptr, games));
  };
  auto enter = [&](const std::filesystem::path& f, std::string key) {
    json doc = readJsonFile(f);
    s.files.push_back(f);
    const std::string name = f.string();
    if (!doc.is_object()) fail(name, "/", "a scenario is an object (or {\"runs\": [...]})");
    if (!doc.contains("runs")) return addRun(doc, nullptr, f, "");
    if (!doc["runs"].is_array() || doc["runs"].empty()) fail(name, "/runs", "must be a non-empty array of runs");
    open.push_back({f, std::move(key), std::move(doc)});
  };
  enter(file, std::filesystem::weakly_canonical(file).string());
  while (!open.empty()) {
    Reading& top = open.back();
    const json& runs = top.doc["runs"];
    if (top.next == runs.size()) {
      open.pop_back();
      continue;
    }
    const std::size_t i = top.next++;
    const std::string f = top.file.string();
    const std::string ptr = fmt::format("/runs/{}", i);
    if (!runs[i].is_object()) fail(f, ptr, "a run is an object");
    if (!runs[i].contains("scenario")) {
      addRun(runs[i], &top.doc, top.file, ptr);
      continue;
    }
    // {"scenario": path}: the runs of another scenario file, one after another, as they stand there.
    if (runs[i].size() != 1 || !runs[i]["scenario"].is_string())
      fail(f, ptr, "an included run is {\"scenario\": path} and nothing else");
    const auto included = std::filesystem::weakly_canonical(top.file.parent_path() / runs[i]["scenario"].get<std::string>());
    if (std::any_of(open.begin(), open.end(), [&](const Reading& r) { return r.key == included.string(); }))
      fail(f, ptr + "/scenario", fmt::format("'{}' includes itself", runs[i]["scenario"].get<std::string>()));
    if (s.files.size() == kMaxScenarioFiles)
      fail(f, ptr + "/scenario",
           fmt::format("the scenario pulls in more than {} files, counting each include as often as it is read", kMaxScenarioFiles));
    if (auto why = unreadable(included)) fail(f, ptr + "/scenario", fmt::format("the scenario file {} {}", included.string(), *why));
    enter(included, included.string());
  }
  return s;
}

std::vector<std::filesystem::path> inputsOf(const Scenario& s) {
  std::vector<std::filesystem::path> files = s.files;
  std::set<const Game*> seen;
  for (const Run& r : s.runs)
    if (seen.insert(r.game.get()).second) {
      files.push_back(r.game->file);
      for (const SceneFile& scene : r.game->scenes) files.push_back(scene.path);
    }
  return files;
}

Outcome runScenario(const Scenario& s, SeedableStore& store, const RunOptions& options) {
  Outcome out;
  MemoryConsent memoryConsent;  // outlives the runs: a restart keeps what the mediation layer stored
  for (std::size_t i = 0; i < s.runs.size(); ++i) {
    const Run& run = s.runs[i];
    for (auto& [k, v] : run.store) v ? store.setInt(k, *v) : store.remove(k);
    Registry::instance().restartClassFields();  // a fresh start of the program
    Recorder rec;
    rec.setOutput(options.trace);
    World world(run.game, store, rec, WorldOptions{run.fps, run.screenWidth, run.screenHeight, run.guiPassesPerFrame, run.editing},
                options.consent ? options.consent : &memoryConsent);
    world.setInterstitialAvailable(run.ads.value("interstitial", false));
    if (run.ads.contains("ready"))
      for (auto& p : run.ads["ready"]) world.scriptedNetwork().setReady(p.get<std::string>(), true);
    Play play(run, i, world, rec, store, out);
    const std::size_t failedBefore = out.failures.size();
    if (options.beginFrame) options.beginFrame();
    world.start(run.scene);  // the creation hooks' writes belong to the first frame
    std::size_t next = 0;
    long frames = 0;
    const long last = static_cast<long>(std::floor(run.until * run.fps + kEpsilon));
    for (long f = 0; f <= last; ++f) {
      if (options.maxFrames && f >= *options.maxFrames) break;
      const double start = static_cast<double>(f) / run.fps;
      const std::size_t first = next;
      while (next < run.steps.size() && run.steps[next].at <= start + kEpsilon) ++next;
      if (options.beginFrame && f > 0) options.beginFrame();
      world.runFrame([&] {
        for (std::size_t k = first; k < next; ++k)
          if (auto apply = actionRow(run.steps[k].action)->apply) apply(play, run.steps[k]);
        if (options.liveSteps)
          for (const Step& live : options.liveSteps(world))
            if (auto apply = actionRow(live.action)->apply) apply(play, live);
        play.walk();
      });
      if (options.endFrame) options.endFrame();
      // Expectations look at the frame once it has run.
      for (std::size_t k = first; k < next; ++k) {
        const Step& step = run.steps[k];
        if (step.action != "expect") continue;
        for (auto& [kind, v] : step.data["expect"].items()) {
          ++out.expectations;
          expectRow(kind)->compare(play, step, v);
        }
      }
      ++frames;
      if (options.afterFrame && !options.afterFrame(world)) break;
      if (world.quitRequested()) break;
    }
    // An expectation the run never reached (it quit, or stopped at the frame bound, first) is not
    // a pass: each of its kinds fails.
    for (std::size_t k = next; k < run.steps.size(); ++k) {
      const Step& step = run.steps[k];
      if (step.action != "expect") continue;
      for (auto& [kind, v] : step.data["expect"].items()) {
        ++out.expectations;
        const std::string expected = fmt::format("to be looked at {:.3f} s in ({})", step.at, step.pointer);
        const std::string found = fmt::format("the run ended first, after {} frames", frames);
        rec.event("expect", {{"what", kind}, {"expected", expected}, {"found", found}, {"step", step.pointer}});
        out.failures.push_back({i, frames, static_cast<double>(frames) / run.fps, kind, expected, found});
      }
    }
    if (options.runEnded) options.runEnded(world, run);
    out.frames += frames;
    if (options.summary)
      *options.summary << fmt::format("run {} ({}): scene {} -> {}, {} frames ({:.2f} s), {} failed\n", i + 1, run.source, run.scene,
                                      world.activeSceneName(), frames, static_cast<double>(frames) / run.fps,
                                      out.failures.size() - failedBefore);
  }
  return out;
}

}  // namespace mk
