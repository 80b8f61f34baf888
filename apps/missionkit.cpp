// missionkit: runs scenarios headless, checks level data and starts the viewer.
#include "host/reference/class_reference.h"
#include "host/level/fields.h"
#include "host/level/game.h"
#include "host/level/json_file.h"
#include "host/level/json_text.h"
#include "host/level/top_keys.h"
#include "host/io/leaving.h"
#include "host/authoring/lint.h"
#include "host/scenarios/scenario_lint.h"
#include "host/level/loader.h"
#include "host/io/output_file.h"
#include "host/authoring/placing.h"
#include "host/scenarios/play_summary.h"
#include "host/scenarios/run_store.h"
#include "host/scenarios/runner.h"
#include "host/level/scene_writer.h"
#include "host/reference/schema.h"
#include "host/io/terminal.h"
#include "host/frame/world.h"
#include "playtest.h"
#include "suite.h"
#include "platform/version.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <set>

#include <unistd.h>

namespace {

struct RunArgs {
  std::string scenario, store, trace, report;
  bool storeGiven = false, traceGiven = false;  // even as ""
  bool userStore = false;
  bool player = false;       // every run read as a player's run
  std::string saveTo;        // where the editor steps' saves write, or
  bool saveInPlace = false;  // over the game's own files
  std::optional<long> frames;
  int verbosity = 1;  // 0 with -q, 2 with -v
};

// The warning and error lines components logged, summed up after the run: how many, then the first
// few (every one kept with -v) with their run, frame, scene and object.
void printLogged(std::ostream& o, const mk::Outcome& out, bool severalRuns, int verbosity) {
  if (out.loggedCount == 0) return;
  long warnings = 0;
  for (const mk::LogLine& l : out.logged) warnings += l.level == "warning";
  const bool allKept = out.loggedCount == static_cast<long>(out.logged.size());
  o << fmt::format("{} warning and error line{} logged during the run{}{}\n", out.loggedCount, out.loggedCount == 1 ? "" : "s",
                   allKept ? fmt::format(" ({} warning{}, {} error{})", warnings, warnings == 1 ? "" : "s",
                                         out.loggedCount - warnings, out.loggedCount - warnings == 1 ? "" : "s")
                           : std::string(),
                   verbosity == 0                            ? ""
                   : verbosity == 1 && out.logged.size() > 5 ? "; the first 5 (-v shows more):"
                                                             : ":");
  if (verbosity == 0) return;
  const std::size_t shown = verbosity == 1 ? std::min<std::size_t>(5, out.logged.size()) : out.logged.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const mk::LogLine& l = out.logged[i];
    o << fmt::format("  {}frame {}, scene {}{}: {}: {}\n", severalRuns ? fmt::format("run {} ", l.run + 1) : "", l.frame, l.scene,
                     l.object.empty() ? "" : ", object " + l.object, l.level, l.line);
  }
}

// The outcome as JSON, for tools (`missionkit test` reads it).
void writeReport(mk::OutputFile& report, const mk::Scenario& scenario, const mk::Outcome& out) {
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < out.runs.size(); ++i) {
    const mk::RunResult& r = out.runs[i];
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    for (const mk::Failure& f : out.failures)
      if (f.run == i)
        failures.push_back({{"frame", f.frame}, {"time", f.time}, {"what", f.what}, {"expected", f.expected}, {"found", f.found}});
    runs.push_back({{"run", i + 1},
                    {"name", r.name},
                    {"source", mk::asText(r.source)},
                    {"scene", r.scene},
                    {"endScene", r.endScene},
                    {"fps", r.fps},
                    {"frames", r.frames},
                    {"expectations", r.expectations},
                    {"failures", failures}});
  }
  nlohmann::ordered_json logged = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < out.logged.size() && i < 20; ++i) {
    const mk::LogLine& l = out.logged[i];
    logged.push_back(
        {{"run", l.run + 1}, {"frame", l.frame}, {"scene", l.scene}, {"object", l.object}, {"level", l.level}, {"line", l.line}});
  }
  // Names are bytes; JSON holds only text: what is not UTF-8 is written \xNN, as the terminal shows it.
  const nlohmann::ordered_json doc = {{"scenario", mk::asText(scenario.file)},
                                      {"expectations", out.expectations},
                                      {"failed", out.failures.size()},
                                      {"frames", out.frames},
                                      {"runs", runs},
                                      {"loggedCount", out.loggedCount},
                                      {"logged", logged}};
  report.write(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  report.commit();
}

// A scripted save writes where the command says: under --save-to's folder, or with --save-in-place over
// the game's own files. Without either a scenario that saves is refused before it runs, so that
// playing a folder of scenarios never changes the game it tests.
void checkSaves(const mk::Scenario& scenario, const RunArgs& a) {
  const mk::Step* save = mk::firstFileWrite(scenario);
  if (!save) return;
  if (a.saveTo.empty() && !a.saveInPlace)
    throw mk::InputError(a.scenario, save->pointer + mk::pointerStep(save->action),
                         fmt::format("a \"{}\" step writes the scene it edits: give --save-to DIR to write it under DIR "
                                     "(each scene at its path in the game's folder), or --save-in-place to write over the "
                                     "game's own files",
                                     save->action));
  if (a.saveTo.empty()) return;
  std::error_code ec;
  const auto to = std::filesystem::weakly_canonical(a.saveTo, ec);
  for (const mk::Run& r : scenario.runs)
    if (to == std::filesystem::weakly_canonical(std::filesystem::absolute(r.game->file).parent_path(), ec))
      throw mk::InputError("--save-to", "",
                           fmt::format("{} is the folder of the game '{}': saving there writes over its files; give "
                                       "--save-in-place to mean that",
                                       a.saveTo, r.game->name));
}

// Every output is checked before the run starts: the store, the trace and the report, none of
// them a file the run reads, nor one another. Once all of them are written and closed the program
// leaves without tearing down the scenario, its games and the last run's world.
[[noreturn]] void runCommand(RunArgs a) {
  const mk::Scenario scenario = mk::loadScenario(a.scenario, a.player);
  std::vector<std::filesystem::path> taken = mk::inputsOf(scenario);
  mk::RunOptions options;
  checkSaves(scenario, a);
  options.saveTo = a.saveTo;
  // Results to standard output, unless the trace takes it; diagnostics to standard error.
  std::ostream& results = a.trace == "-" ? std::cerr : std::cout;
  if (a.verbosity > 0) options.summary = &results;
  options.maxFrames = a.frames;
  std::optional<mk::RunStore> stored(std::in_place, mk::StoreChoice{a.store, a.storeGiven, a.userStore}, taken, "the run");
  std::optional<mk::OutputFile> trace, report;
  if (a.traceGiven) {
    trace.emplace(a.trace, "the trace", taken);
    taken.push_back(trace->target());
    options.trace = &trace->stream();
  }
  if (!a.report.empty()) report.emplace(a.report, "the report", taken);
  stored->open();
  stored->attachTo(options);
  mk::SeedableStore* store = &stored->store();
  // The keys of the games the runs play, and no other game's.
  std::set<std::string> keys;
  std::set<const mk::Game*> read;  // runs of one game share it: its level data is read for its keys once
  for (const mk::Run& r : scenario.runs)
    if (read.insert(r.game.get()).second)
      for (std::string& k : mk::storedKeysOf(*r.game)) keys.insert(std::move(k));
  mk::PlaySummary played({keys.begin(), keys.end()});
  options.afterFrame = [&](mk::World& w) {
    played.frame(w, *store);
    return true;
  };
  options.runEnded = [&](mk::World& w, const mk::Run&) { played.runEnded(w, *store); };
  options.leaveLastWorld = true;
  const mk::Outcome out = mk::runScenario(scenario, *store, options);
  // A trace that was cut short is no record of the run: bad output, like bad input.
  if (trace) trace->commit();
  mk::printFailures(results, scenario, out);
  results << fmt::format("{}: {} expectations, {} failed, {} frames\n", mk::escapedForTerminal(a.scenario), out.expectations,
                         out.failures.size(), out.frames);
  if (a.verbosity > 0) played.write(results, *store);
  results.flush();
  printLogged(std::cerr, out, scenario.runs.size() > 1, a.verbosity);
  if (report) writeReport(*report, scenario, out);
  trace.reset();
  report.reset();
  stored.reset();  // the store file closed
  mk::leaveNow(out.failures.empty() ? 0 : 1);
}

// Warnings first, on standard error, then the verdict on standard output: a terminal shows them in
// that order, and a CI job keeps the verdict apart from the diagnostics.
int checkCommand(const std::string& file) {
  // Told apart by the keys at its top, read where they lie: a large file is never built as a
  // document only to be refused.
  const auto text = std::make_shared<const std::string>(mk::readJsonText(file));
  bool isScenario = false, isGame = false;
  mk::TextSource source{*text};
  mk::TopKeyScan scan(source);
  scan.scan([&](std::string_view key, bool) {
    isScenario = isScenario || key == "game" || key == "runs";
    isGame = isGame || key == "scenes";
    return true;
  });
  isGame = isGame && !isScenario;
  std::vector<mk::LevelWarning> warnings;
  std::vector<mk::LintWarning> lint;
  std::string verdict;
  if (isScenario) {
    const mk::Scenario scenario = mk::loadScenario(file);
    std::set<const mk::Game*> games;
    for (const mk::Run& r : scenario.runs)
      if (r.game && games.insert(r.game.get()).second) {
        // The declarations' warnings, as loading the game file gives them.
        mk::loadGame(r.game->file, &warnings);
        for (mk::LintWarning& w : mk::lintGame(*r.game)) lint.push_back(std::move(w));
      }
    for (mk::LintWarning& w : mk::lintScenario(scenario)) lint.push_back(std::move(w));
    std::string names;
    for (const mk::Game* g : games) names += (names.empty() ? "'" : ", '") + g->name + "'";
    verdict = fmt::format("{}: scenario with {} run{} of game {} is valid", file, scenario.runs.size(),
                          scenario.runs.size() == 1 ? "" : "s", names);
  } else if (isGame) {
    auto loaded = mk::loadGame(file, &warnings);
    verdict = fmt::format("{}: game '{}' with {} scenes is valid", file, loaded->name, loaded->scenes.size());
    lint = mk::lintGame(*loaded);
  } else {
    // Read as a game reads its scenes, from the text; the document the linter reads is built only
    // once the scene is known to load.
    mk::ParsedText parsed;
    const std::optional<std::string> sceneName = mk::checkJsonText(*text, file, "name", &parsed, mk::sceneKeys(file));
    mk::SceneFile scene;
    scene.name = sceneName.value_or("scene");
    scene.path = file;
    scene.text = text;
    { mk::BuiltScene checked(scene, &warnings, &parsed); }
    verdict = fmt::format("{}: scene is valid", file);
    lint = mk::lintScene(parsed.root ? mk::toJson(*parsed.root) : mk::parseJsonText(*text, file), file, scene.name);
  }
  for (auto& w : warnings) std::cerr << fmt::format("warning: {} at {}: {}\n", w.file, w.pointer, w.reason);
  for (auto& w : lint) std::cerr << "warning: " << mk::describe(w) << "\n";
  std::cerr.flush();
  const std::size_t n = warnings.size() + lint.size();
  std::cout << mk::escapedForTerminal(verdict) << (n ? fmt::format(", with {} warning{}", n, n == 1 ? "" : "s") : std::string())
            << "\n";
  return 0;
}

// Every scene checked and placed, then every changed scene written in full beside itself, before
// the first replaces its file: bad input, a full device or a kill leaves each scene old or new.
int placeCommand(const std::string& file) {
  const nlohmann::json doc = mk::readJsonFile(file);
  const bool isGame = doc.is_object() && doc.contains("scenes");
  const auto game = isGame ? mk::loadGame(file) : mk::gameFromScene(doc, file);
  const std::vector<mk::PlacedScene> placed = mk::placeScenes(game);
  std::vector<mk::OutputFile> outputs;
  for (auto& p : placed) {
    outputs.emplace_back(p.file, "the placed scene",
                         isGame ? std::vector<std::filesystem::path>{file} : std::vector<std::filesystem::path>{});
    outputs.back().write(mk::sceneText(p.file, p.doc));
  }
  for (auto& o : outputs) o.finish();
  for (auto& o : outputs) {
    o.replace();
    std::cerr << fmt::format("{}: written\n", o.file().string());
  }
  std::cerr << fmt::format("{}: {} of {} scenes changed\n", file, placed.size(), game->scenes.size());
  return 0;
}

// Every component type: one line each, or given names, each as a reference entry (what it is for,
// its fields with type, default and line, operations, tags, an example); --json carries it all.
int classesCommand(const std::vector<std::string>& names, bool asJson, bool asMarkdown) {
  if (asMarkdown) {
    std::cout << mk::referenceMarkdown();
    return 0;
  }
  std::vector<const mk::ClassInfo*> chosen;
  for (auto& n : names) {
    const mk::ClassInfo* info = mk::Registry::instance().find(n);
    if (!info) throw mk::InputError("classes", "", fmt::format("no component type named '{}'", n));
    chosen.push_back(info);
  }
  if (names.empty())
    for (auto& [n, info] : mk::Registry::instance().all()) chosen.push_back(info.get());
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (auto* info : chosen) all.push_back(mk::describeClass(*info));
  if (asJson) {
    std::cout << all.dump(2) << "\n";
    return 0;
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    std::cout << (names.empty() ? mk::referenceLine(all[i]) : (i ? "\n" : "") + mk::referenceEntry(all[i]));
  if (names.empty()) std::cout << "\n`missionkit classes NAME` shows one in full.\n";
  return 0;
}

// The JSON Schema of level data and scenarios, for editors: of one kind of file, or of any.
int schemaCommand(const std::string& kind) {
  std::cout << mk::levelDataSchema(kind).dump(2) << "\n";
  return 0;
}

// The viewer is a program of its own beside this one, so that the headless commands never need a
// display's libraries; `play` hands it every argument.
int playCommand(const std::vector<std::string>& args) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto viewer = (ec ? std::filesystem::path() : self.parent_path()) / "missionkit-play";
  std::vector<char*> argv{const_cast<char*>(viewer.c_str())};
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::cout.flush();
  execv(viewer.c_str(), argv.data());
  std::cerr << fmt::format(
      "error: the viewer ({}) is not there: it is built when SDL2, OpenGL and Dear ImGui are "
      "installed (scripts/setup.sh)\n",
      viewer.string());
  return 2;
}

// The installed demo game and scenarios: share/missionkit beside the program's bin directory.
std::filesystem::path installedData() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const auto dir = (self.parent_path() / MK_DATA_FROM_BIN).lexically_normal();
  return std::filesystem::is_directory(dir / "scenarios", ec) ? dir : std::filesystem::path();
}


int commandLine(int argc, char** argv) {
  CLI::App app{"missionkit: run mission scenarios headless and check level data"};
  app.name("missionkit");  // as the help and the manual page show it, wherever the program lies
  app.require_subcommand(1);
  app.set_version_flag("--version", fmt::format("missionkit {}", mk::kVersion));
  if (const auto data = installedData(); !data.empty())
    app.footer(fmt::format("The demo game and its scenarios: {}/games/demo/game.json, {}/scenarios/", data.string(), data.string()));
  std::string target;
  long frames = -1;
  RunArgs runArgs;
  auto* run = app.add_subcommand("run", "play a scenario and check its expectations");
  run->add_option("SCENARIO", runArgs.scenario, "scenario file")->required();
  auto* storeOpt = run->add_option("--store", runArgs.store, "stored-settings file (SQLite), kept across runs");
  run->add_flag("--user-store", runArgs.userStore, "keep the stored settings under the user's data directory")->excludes(storeOpt);
  auto* traceOpt = run->add_option("--trace", runArgs.trace, "write the trace (JSON lines) to FILE, or - for standard output");
  run->add_option("--frames", frames, "stop each run after N frames")->check(CLI::Range(1L, 1'000'000'000L));
  run->add_option("--report", runArgs.report,
                  "write the outcome as JSON to FILE (each run, its failures, the log's warnings and errors)");
  run->add_flag("--player", runArgs.player,
                "play every run as a player's run: refuse, before it starts, any step a player could not take");
  auto* saveToOpt = run->add_option("--save-to", runArgs.saveTo,
                                    "editor steps' saves write under DIR, each scene at its path in the game's folder");
  run->add_flag("--save-in-place", runArgs.saveInPlace, "editor steps' saves write over the game's own scene files")
      ->excludes(saveToOpt);
  bool quiet = false, verbose = false;
  auto* quietFlag =
      run->add_flag("-q,--quiet", quiet, "only the failures, the totals and how many warnings and errors were logged");
  run->add_flag("-v,--verbose", verbose, "every warning and error line logged, not just the first few")->excludes(quietFlag);
  mk::SuiteOptions suite;
  auto* test = app.add_subcommand("test", "run every scenario file under the paths, side by side, and sum them up");
  test->add_option("PATH", suite.paths,
                   "scenario files or folders to look in (default: scenarios/, or the installed demo's when there is none here)");
  test->add_option("-j,--jobs", suite.jobs, "scenarios run at once (default: the number of cores)")->check(CLI::Range(1, 1024));
  test->add_option("--junit", suite.junit, "write a JUnit XML report to FILE: one test case per run");
  test->add_option("--filter", suite.filter, "only the files whose path or name matches GLOB");
  auto* suiteSaveTo = test->add_option("--save-to", suite.saveTo,
                                       "editor steps' saves write under DIR, each scenario file's in a folder of its own");
  test->add_flag("--save-in-place", suite.saveInPlace, "editor steps' saves write over the games' own scene files")
      ->excludes(suiteSaveTo);
  auto* quietTest = test->add_flag("-q,--quiet", suite.quiet, "no progress, only failures and the summary");
  test->add_flag("-v,--verbose", suite.verbose, "each scenario's output, passed or not")->excludes(quietTest);
  mk::PlaytestArgs playtestArgs;
  auto* playtest =
      app.add_subcommand("playtest", "play each level of a game with a player's inputs only: win it, or name what stops it");
  playtest->add_option("GAME", playtestArgs.game, "game file")->required();
  playtest->add_option("--scene", playtestArgs.scenes, "only this level (again for more); default: every level of the game");
  playtest->add_option(
      "--goal", playtestArgs.goal,
      "what winning is instead of the level's end: removed:ID, shown:ID, stored:KEY, stored:KEY=N or scene:NAME");
  playtest->add_option("--budget", playtestArgs.budget, "the search's work for each level, in seconds (default 10)")
      ->check(CLI::Range(0.01, 86400.0));
  playtest->add_option("--write", playtestArgs.write,
                       "write the winning plays to FILE as a scenario that `missionkit run` replays");
  playtest->add_option(
      "--map", playtestArgs.map,
      "draw each level from above to FILE.png (FILE-LEVEL.png for several): walls, floor, route, objects, blocker");
  playtest
      ->add_option("-j,--jobs", playtestArgs.jobs,
                   "levels searched at once, each in a process of its own (default: the number of cores)")
      ->check(CLI::Range(1, 1024));
  playtest->add_option("--junit", playtestArgs.junit, "write a JUnit XML report to FILE: one test case per level");
  playtest->add_option("--report", playtestArgs.report, "write the outcome as JSON to FILE");
  auto* quietPlaytest = playtest->add_flag("-q,--quiet", playtestArgs.quiet, "no progress, only the summary lines");
  playtest->add_flag("-v,--verbose", playtestArgs.verbose, "each level's plan, step by step")->excludes(quietPlaytest);
  auto* check = app.add_subcommand("check", "validate a game, scene or scenario file and lint it");
  check->add_option("GAME_SCENE_OR_SCENARIO", target, "game, scene or scenario file")->required();
  auto* place = app.add_subcommand("place", "run one edit-mode frame over each scene and save what its editor hooks changed");
  place->add_option("GAME_OR_SCENE", target, "game or scene file")->required();
  std::vector<std::string> classNames;
  bool asJson = false;
  bool asMarkdown = false;
  auto* classes = app.add_subcommand("classes", "the component types: what each is for, its fields, operations and tags");
  classes->add_option("TYPE", classNames, "only these types, each in full");
  auto* jsonFlag = classes->add_flag("--json", asJson, "as JSON, everything the declarations say");
  classes->add_flag("--markdown", asMarkdown, "the whole reference as Markdown (docs/classes.md)")->excludes(jsonFlag);
  std::string schemaKind;
  auto* schema = app.add_subcommand("schema", "write the JSON Schema of game, scene and scenario files (for editors)");
  schema->add_option("KIND", schemaKind, "only one kind of file: game, scene or scenario")->check(CLI::IsMember(mk::schemaKinds()));
  auto* play = app.add_subcommand("play", "the viewer: play a game or scenario in a window (see missionkit play --help)");
  play->prefix_command();
  play->set_help_flag();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  // The game's classes, handed to the host before it reads any level data; --version, --help and a
  // refused command line end before, with nothing to register.
  mk::registerAllClasses();
  try {
    if (*play) return playCommand(play->remaining());
    if (*run) {
      runArgs.frames = frames > 0 ? std::optional<long>(frames) : std::nullopt;
      runArgs.verbosity = quiet ? 0 : verbose ? 2 : 1;
      runArgs.storeGiven = storeOpt->count() > 0;
      runArgs.traceGiven = traceOpt->count() > 0;
      runCommand(runArgs);
    }
    if (*test) {
      // An installed program with no scenarios/ at hand runs the installed demo's.
      std::error_code ec;
      if (const auto data = installedData(); suite.paths.empty() && !data.empty() && !std::filesystem::exists("scenarios", ec))
        suite.paths.push_back((data / "scenarios").string());
      return mk::runSuite(suite);
    }
    if (*playtest) return mk::runPlaytest(playtestArgs);
    if (*classes) return classesCommand(classNames, asJson, asMarkdown);
    if (*schema) return schemaCommand(schemaKind);
    if (*place) return placeCommand(target);
    return checkCommand(target);
  } catch (const mk::InputError& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "error: the program ran out of memory (a limit such as ulimit -v, or the machine's own)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) { return mk::runProgram(argc, argv, commandLine); }
