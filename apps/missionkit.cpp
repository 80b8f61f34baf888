// missionkit: runs scenarios headless, checks level data and starts the viewer.
#include "host/class_reference.h"
#include "host/fields.h"
#include "host/game.h"
#include "host/loader.h"
#include "host/memory_store.h"
#include "host/placing.h"
#include "host/play_summary.h"
#include "host/runner.h"
#include "host/scene_writer.h"
#include "host/schema.h"
#include "host/sqlite_store.h"
#include "host/world.h"
#include "levelflow/progress.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

namespace {

int runCommand(const std::string& scenarioFile, std::string storeFile, bool userStore, const std::string& traceFile,
               std::optional<long> frames) {
  const mk::Scenario scenario = mk::loadScenario(scenarioFile);
  std::ofstream traceOut;
  mk::RunOptions options;
  options.summary = &std::cerr;
  options.maxFrames = frames;
  if (traceFile == "-") {
    options.trace = &std::cout;
  } else if (!traceFile.empty()) {
    traceOut.open(traceFile, std::ios::trunc);
    if (!traceOut) throw mk::InputError(traceFile, "", "the trace file cannot be written");
    options.trace = &traceOut;
  }
  if (userStore) {
    storeFile = mk::defaultStorePath().string();
    std::filesystem::create_directories(std::filesystem::path(storeFile).parent_path());
  }
  mk::MemoryStore memory;
  mk::SeedableStore* store = &memory;
  std::unique_ptr<mk::SqliteStore> sqlite;
  if (!storeFile.empty()) {
    sqlite = std::make_unique<mk::SqliteStore>(storeFile);  // refuses a foreign or corrupt file, untouched
    store = sqlite.get();
    options.consent = sqlite.get();
    options.beginFrame = [&] { sqlite->beginFrame(); };
    options.endFrame = [&] { sqlite->endFrame(); };
  }
  mk::PlaySummary played({mk::progress::kKeys.begin(), mk::progress::kKeys.end()});
  options.afterFrame = [&](mk::World& w) {
    played.frame(w, *store);
    return true;
  };
  options.runEnded = [&](mk::World& w, const mk::Run&) { played.runEnded(w, *store); };
  const mk::Outcome out = mk::runScenario(scenario, *store, options);
  // A trace that was cut short is no record of the run: bad output, like bad input.
  if (options.trace && !options.trace->flush())
    throw mk::InputError(traceFile == "-" ? "standard output" : traceFile, "", "the trace could not be written in full");
  for (auto& f : out.failures)
    std::cerr << fmt::format("FAIL{} frame {} (t={:.3f} s): {}: expected {}, found {}\n",
                             scenario.runs.size() > 1 ? fmt::format(" run {}", f.run + 1) : "", f.frame, f.time, f.what,
                             f.expected, f.found);
  std::cerr << fmt::format("{}: {} expectations, {} failed, {} frames\n", scenarioFile, out.expectations,
                           out.failures.size(), out.frames);
  played.write(std::cerr, *store);
  return out.failures.empty() ? 0 : 1;
}

int checkCommand(const std::string& file) {
  nlohmann::json doc = mk::readJsonFile(file);
  std::vector<mk::LevelWarning> warnings;
  if (doc.is_object() && doc.contains("scenes")) {
    auto game = mk::loadGame(file, &warnings);
    std::cerr << fmt::format("{}: game '{}' with {} scenes is valid\n", file, game->name, game->scenes.size());
  } else {
    mk::checkScene(std::move(doc), file, &warnings);
    std::cerr << fmt::format("{}: scene is valid\n", file);
  }
  for (auto& w : warnings) std::cerr << fmt::format("warning: {} at {}: {}\n", w.file, w.pointer, w.reason);
  return 0;
}

// Every scene checked and placed before the first is written, so bad input leaves every file as it was.
int placeCommand(const std::string& file) {
  const nlohmann::json doc = mk::readJsonFile(file);
  const auto game = doc.is_object() && doc.contains("scenes") ? mk::loadGame(file) : mk::gameFromScene(doc, file);
  const std::vector<mk::PlacedScene> placed = mk::placeScenes(game);
  for (auto& p : placed) {
    mk::replaceSceneFile(p.file, p.doc);
    std::cerr << fmt::format("{}: written\n", p.file.string());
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
  execv(viewer.c_str(), argv.data());
  std::cerr << fmt::format("error: the viewer ({}) is not there: it is built when SDL2, OpenGL and Dear ImGui are "
                           "installed (scripts/setup.sh)\n", viewer.string());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  mk::registerAllClasses();  // the game's classes, handed to the host before it reads any level data
  CLI::App app{"missionkit: run mission scenarios headless and check level data"};
  app.require_subcommand(1);
  std::string scenario, store, trace, target;
  long frames = -1;
  auto* run = app.add_subcommand("run", "play a scenario and check its expectations");
  run->add_option("SCENARIO", scenario, "scenario file")->required();
  bool userStore = false;
  auto* storeOpt = run->add_option("--store", store, "stored-settings file (SQLite), kept across runs");
  run->add_flag("--user-store", userStore, "keep the stored settings under the user's data directory")->excludes(storeOpt);
  run->add_option("--trace", trace, "write the trace (JSON lines) to FILE, or - for standard output");
  run->add_option("--frames", frames, "stop each run after N frames")->check(CLI::Range(1L, 1'000'000'000L));
  auto* check = app.add_subcommand("check", "validate a game or scene file");
  check->add_option("GAME_OR_SCENE", target, "game or scene file")->required();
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
  schema->add_option("KIND", schemaKind, "only one kind of file: game, scene or scenario")
      ->check(CLI::IsMember(mk::schemaKinds()));
  auto* play = app.add_subcommand("play", "the viewer: play a game or scenario in a window (see missionkit play --help)");
  play->prefix_command();
  play->set_help_flag();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  try {
    if (*play) return playCommand(play->remaining());
    if (*run) return runCommand(scenario, store, userStore, trace, frames > 0 ? std::optional<long>(frames) : std::nullopt);
    if (*classes) return classesCommand(classNames, asJson, asMarkdown);
    if (*schema) return schemaCommand(schemaKind);
    if (*place) return placeCommand(target);
    return checkCommand(target);
  } catch (const mk::InputError& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
}
