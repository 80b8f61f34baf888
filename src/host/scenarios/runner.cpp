#include "host/scenarios/runner.h"

#include "host/scenarios/scenario_rows.h"

#include "host/frame/due.h"
#include "host/io/leaving.h"
#include "host/io/terminal.h"
#include "host/level/loader.h"
#include "host/frame/recorder.h"
#include "host/frame/world.h"
#include "platform/declare.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace mk {

using nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& ptr, const std::string& reason) {
  throw InputError(file, ptr, reason);
}

// Bounds on what one scenario may pull in through includes, each include counted as often as it is
// read: a few small files that include one another many times over would otherwise ask for more
// reading than the machine can give.
constexpr std::size_t kMaxScenarioFiles = 256, kMaxRuns = 256;

}  // namespace

Scenario loadScenario(const std::filesystem::path& file, bool asPlayer) {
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
    s.runs.push_back(readRun(r, defaults, f, ptr, games, asPlayer));
  };
  auto enter = [&](const std::filesystem::path& f, std::string key) {
    const std::string name = f.string();
    // Its keys are looked at first: a file of an unknown key is refused before it is built.
    json doc = readJsonFile(f, [&](const json& keys) {
      if (keys.contains("runs")) checkRunsFileKeys(keys, name);
      else checkRunKeys(keys, name, "");
    });
    s.files.push_back(f);
    if (!doc.is_object()) fail(name, "/", "a scenario is an object (or {\"runs\": [...]})");
    if (!doc.contains("runs")) return addRun(doc, nullptr, f, "");
    checkRunsFileKeys(doc, name);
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
    if (auto why = unreadable(included))
      fail(f, ptr + "/scenario", fmt::format("the scenario file {} {}", included.string(), *why));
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

std::vector<std::filesystem::path> filesNamedBy(const std::filesystem::path& scenario) {
  namespace fs = std::filesystem;
  std::vector<fs::path> out, open{scenario};
  std::set<std::string> seen;
  auto once = [&](const fs::path& p) {
    std::error_code ec;
    const fs::path key = fs::weakly_canonical(fs::absolute(p), ec);
    return seen.insert((ec ? p : key).string()).second;
  };
  auto read = [](const fs::path& p) -> json {
    try {
      return readJsonFile(p);
    } catch (const InputError&) {
      return nullptr;
    }
  };
  auto addGame = [&](const fs::path& game) {
    if (!once(game)) return;
    out.push_back(game);
    const json doc = read(game);
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) return;
    std::error_code ec;
    const fs::path dir = fs::weakly_canonical(fs::absolute(game).parent_path(), ec);
    for (const json& s : doc["scenes"])
      if (s.is_string()) out.push_back(fs::weakly_canonical(dir / s.get<std::string>(), ec));
  };
  auto gameOf = [&](const json& run, const fs::path& file) {
    if (run.is_object() && run.contains("game") && run["game"].is_string())
      addGame(file.parent_path() / run["game"].get<std::string>());
  };
  for (std::size_t i = 0; i < open.size() && i < kMaxScenarioFiles; ++i) {
    const fs::path file = open[i];
    if (!once(file)) continue;
    out.push_back(file);
    const json doc = read(file);
    gameOf(doc, file);
    if (!doc.is_object() || !doc.contains("runs") || !doc["runs"].is_array()) continue;
    for (const json& r : doc["runs"]) {
      gameOf(r, file);
      if (r.is_object() && r.contains("scenario") && r["scenario"].is_string())
        open.push_back(file.parent_path() / r["scenario"].get<std::string>());
    }
  }
  return out;
}

std::vector<std::filesystem::path> assetsOf(const Game& game) {
  namespace fs = std::filesystem;
  constexpr std::size_t kMost = 100000;
  std::vector<fs::path> out;
  std::error_code ec;
  const fs::path dir = game.file.parent_path() / "assets";
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator() && out.size() < kMost; it.increment(ec))
    if (it->is_regular_file(ec)) out.push_back(it->path());
  return out;
}

const Step* firstFileWrite(const Scenario& s) {
  for (const Run& run : s.runs)
    for (const Step& st : run.steps)
      if (const ActionRow* row = actionRow(st.action); row && row->writesFiles) return &st;
  return nullptr;
}

// The run being played: what runScenario's loop once kept on its stack, declared in the order it
// was made, so that it is torn down as it was (the editor, the play, the world, then its recorder).
struct ScenarioPlay::Current {
  Current(const Run& r, std::size_t index, SeedableStore& store, Outcome& out, const RunOptions& options, ConsentKeeper* consent)
      : run(r),
        made([&] {
          rec.setOutput(options.trace);
          return std::make_unique<World>(
              run.game, store, rec, WorldOptions{run.fps, run.screenWidth, run.screenHeight, run.guiPassesPerFrame, run.editing},
              consent);
        }()),
        world(*made),
        play(run, index, world, store, out) {}
  const Run& run;
  Recorder rec;
  std::unique_ptr<World> made;
  World& world;
  RunInProgress play;
  std::size_t failedBefore = 0;
  int expectedBefore = 0;
  Editor ownEditor;
  std::size_t next = 0;
  // The frame's due steps, [first, next), applied in its first step.
  std::size_t first = 0;
  long frames = 0;
  long f = 0;     // the next frame
  long last = 0;  // the run lasts until its last step (or "until") is due, by the rule that applies the steps
  std::function<void()> applySteps;
};

ScenarioPlay::ScenarioPlay(const Scenario& s, SeedableStore& store, const RunOptions& options)
    : s_(s), store_(store), options_(options) {}

ScenarioPlay::~ScenarioPlay() = default;

void ScenarioPlay::beginRun() {
  const Run& run = s_.runs[i_];
  for (auto& [k, v] : run.store) v ? store_.setInt(k, *v) : store_.remove(k);
  Registry::instance().restartClassFields();  // a fresh start of the program
  cur_ = std::make_unique<Current>(run, i_, store_, out_, options_, options_.consent ? options_.consent : &memoryConsent_);
  Current& c = *cur_;
  World& world = c.world;
  world.setInterstitialAvailable(run.ads.value("interstitial", false));
  if (run.ads.contains("ready"))
    for (auto& p : run.ads["ready"]) world.scriptedNetwork().setReady(p.get<std::string>(), true);
  c.failedBefore = out_.failures.size();
  c.expectedBefore = out_.expectations;
  if (options_.beginFrame) options_.beginFrame();
  world.start(run.scene);  // the creation hooks' writes belong to the first frame
  c.play.editor = options_.editor ? options_.editor : &c.ownEditor;
  c.play.editor->attach(world, run.game);
  if (!options_.saveTo.empty()) c.play.editor->saveInto(options_.saveTo);
  c.last = dueFrame(run.until, run.fps);
  c.applySteps = [this, &c] {
    for (std::size_t k = c.first; k < c.next; ++k)
      if (auto apply = actionRow(c.run.steps[k].action)->apply) apply(c.play, c.run.steps[k]);
    if (options_.liveSteps)
      for (const Step& live : options_.liveSteps(c.world))
        if (auto apply = actionRow(live.action)->apply) apply(c.play, live);
    c.play.walk();
  };
}

// One frame of the run; false when the run ends after it.
bool ScenarioPlay::playFrame() {
  Current& c = *cur_;
  const Run& run = c.run;
  World& world = c.world;
  c.first = c.next;
  while (c.next < run.steps.size() && dueBy(run.steps[c.next].at, c.f, run.fps)) ++c.next;
  if (options_.beginFrame && c.f > 0) options_.beginFrame();
  c.play.frame = c.f;
  world.runFrame(c.applySteps);
  if (options_.endFrame) options_.endFrame();
  c.play.seen.add(world.events());
  // Expectations look at the frame once it has run.
  for (std::size_t k = c.first; k < c.next; ++k) {
    const Step& step = run.steps[k];
    if (step.action != "expect") continue;
    for (auto& [kind, v] : step.data["expect"].items()) {
      ++out_.expectations;
      expectRow(kind)->compare(c.play, step, v);
    }
  }
  ++c.frames;
  ++c.f;
  if (options_.afterFrame && !options_.afterFrame(world)) return false;
  return !world.quitRequested();
}

void ScenarioPlay::endRun() {
  Current& c = *cur_;
  const Run& run = c.run;
  World& world = c.world;
  const std::size_t i = i_;
  // An expectation the run never reached (it quit, or stopped at the frame bound, first) is not
  // a pass: each of its kinds fails.
  for (std::size_t k = c.next; k < run.steps.size(); ++k) {
    const Step& step = run.steps[k];
    if (step.action != "expect") continue;
    for (auto& [kind, v] : step.data["expect"].items()) {
      ++out_.expectations;
      const std::string expected = fmt::format("to be looked at {:.3f} s in ({})", step.at, step.pointer);
      const std::string found = fmt::format("the run ended first, after {} frames", c.frames);
      world.recorder().record(ExpectFailed{kind, expected, found, step.pointer});
      out_.failures.push_back({i, c.frames, static_cast<double>(c.frames) / run.fps, kind, expected, found});
    }
  }
  if (options_.runEnded) options_.runEnded(world, run);
  for (const LoggedLine& l : world.notableLog())
    out_.logged.push_back({i, l.frame, l.scene, l.object, std::string(kLogLevelNames[l.level]), l.line});
  out_.loggedCount += world.notableLogCount();
  c.play.editor->detach();
  out_.frames += c.frames;
  out_.runs.push_back({run.source, run.scene, world.activeSceneName(), run.fps, c.frames, out_.expectations - c.expectedBefore,
                       static_cast<int>(out_.failures.size() - c.failedBefore), run.name});
  if (options_.summary)
    *options_.summary << fmt::format("run {} ({}): scene {} -> {}, {} frames ({:.2f} s), {} failed\n", i + 1,
                                     escapedForTerminal(run.source), run.scene, world.activeSceneName(), c.frames,
                                     static_cast<double>(c.frames) / run.fps, out_.failures.size() - c.failedBefore);
  if (options_.leaveLastWorld && i + 1 == s_.runs.size()) keepToTheEnd(c.made.release());
  cur_.reset();
  ++i_;
}

bool ScenarioPlay::frame() {
  for (;;) {
    if (!cur_) {
      if (i_ == s_.runs.size()) return false;
      beginRun();
    }
    if (cur_->f > cur_->last || (options_.maxFrames && cur_->f >= *options_.maxFrames)) {
      endRun();
      continue;
    }
    if (!playFrame()) endRun();
    return true;
  }
}

Outcome runScenario(const Scenario& s, SeedableStore& store, const RunOptions& options) {
  ScenarioPlay play(s, store, options);
  while (play.frame()) {
  }
  return play.takeOutcome();
}

void printFailures(std::ostream& o, const Scenario& s, const Outcome& out) {
  for (const Failure& f : out.failures)
    o << fmt::format("FAIL{} frame {} (t={:.3f} s): {}: expected {}, found {}\n",
                     s.runs.size() > 1 ? fmt::format(" run {}", f.run + 1) : "", f.frame, f.time, f.what, f.expected, f.found);
}

}  // namespace mk
