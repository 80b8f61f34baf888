/*
 * Searches for a winning play in each level and turns the outcomes into printed lines and files.
 * runPlaytest settles the scenes and checks the output paths, then plays the levels one after
 * another in this process or as child processes that run the same command on one scene each. Both
 * ways end in the lambda over, which takes one JSON object per level. These objects, built by
 * levelReport or levelError, feed the summary, the JUnit report, the written play and the exit
 * status.
 */
#include "playtest.h"

#include "children.h"
#include "host/io/scratch_folder.h"
#include "host/io/output_file.h"
#include "host/io/terminal.h"
#include "host/level/game.h"
#include "host/playtest/playtest.h"
#include "host/playtest/written_play.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#ifdef MK_PNG
#include <stb_image_write.h>
#endif

#include <unistd.h>

namespace mk {

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

#ifdef MK_PNG
std::string png(const MapPicture& m) {
  std::string out;
  // The lambda captures nothing, so it converts to the plain function pointer stb takes; the
  // string to append to comes in through the context argument.
  auto put = [](void* to, void* data, int size) { static_cast<std::string*>(to)->append(static_cast<const char*>(data), size); };
  stbi_write_png_to_func(put, &out, m.width, m.height, 4, m.rgba.data(), m.width * 4);
  return out;
}
#endif

// The map of one level among several: FILE.png becomes FILE-LEVEL.png.
std::string mapFile(const std::string& given, const std::string& scene, bool several) {
  // With several levels, out/map.png and scene Cave give out/map-Cave.png. A child plays one
  // scene, so the suffixed path it receives passes through unchanged.
  if (!several) return given;
  const fs::path p(given);
  return (p.parent_path() / fmt::format("{}-{}{}", p.stem().string(), scene, p.extension().string())).string();
}

// One level as the report gives it: what the summary line, the written play and the JUnit case need.
ordered_json levelReport(const LevelOutcome& o) {
  const SearchResult& r = o.result;
  ordered_json l = ordered_json::object();
  l["scene"] = o.scene;
  l["goal"] = o.goal.words();
  l["won"] = r.won;
  const std::string found =
      fmt::format("{} plays, {:.0f}k frames, {:.2f} s", r.plays, static_cast<double>(r.frames) / 1000, r.seconds);
  if (r.won) {
    l["seconds"] = o.playSeconds;
    l["actions"] = r.plan.size();
    l["summary"] = fmt::format("WON      {}: {} in {:.1f} s of play, {} action{} ({})", o.scene, o.goal.words(), o.playSeconds,
                               r.plan.size(), r.plan.size() == 1 ? "" : "s", found);
  } else {
    l["blocker"] = {
        {"objective", o.blocker.objective}, {"why", o.blocker.why}, {"proven", o.blocker.proven}, {"object", o.blocker.object}};
    l["summary"] = fmt::format("NOT WON  {}: {} ({})", o.scene, o.blocker.words(), found);
  }
  // Made an array explicitly, so that an empty plan is written as [] and not as null.
  ordered_json plan = ordered_json::array();
  for (const Action& a : r.plan) plan.push_back(a.words());
  l["plan"] = plan;
  l["plays"] = r.plays;
  l["frames"] = r.frames;
  l["searchSeconds"] = r.seconds;
  // Only a won level has this key; runPlaytest picks the levels for the written play by its
  // presence.
  if (r.won) l["run"] = o.run;
  return l;
}

// A level whose search could not be done (a child that crashed, say).
ordered_json levelError(const std::string& scene, const std::string& why) {
  // There is no won or blocker here, so a reader has to test for error first, as over and junit
  // do.
  return {{"scene", scene}, {"error", why}, {"summary", fmt::format("ERROR    {}: {}", scene, why)}};
}

// One test case per level: won passes, not won fails with the blocker, an error is an error.
void junit(OutputFile& out, const std::string& game, const std::vector<ordered_json>& levels, double seconds) {
  JunitSuite suite{game, 0, 0, 0, seconds, {}};
  for (const ordered_json& l : levels) {
    // The class is named after the folder that holds the game: games/cave/game.json gives
    // playtest.cave. An error entry has no searchSeconds and counts as 0.
    JunitCase c{"playtest." + fs::path(game).parent_path().filename().string(),
                l["scene"],
                l.value("searchSeconds", 0.0),
                JunitCase::Outcome::Passed,
                "",
                "",
                ""};
    ++suite.tests;
    if (l.contains("error")) {
      c.outcome = JunitCase::Outcome::Error;
      c.message = l["error"].get<std::string>().substr(0, l["error"].get<std::string>().find('\n'));
      c.text = l["error"];
      ++suite.errors;
    } else if (!l["won"].get<bool>()) {
      c.outcome = JunitCase::Outcome::Failed;
      c.message = l["blocker"]["objective"];
      c.text = l["summary"];
      c.failureType = l["blocker"]["proven"].get<bool>() ? "cannot be won" : "not found within the budget";
      ++suite.failures;
    }
    suite.cases.push_back(std::move(c));
  }
  writeJunit(out, "missionkit playtest", {suite}, seconds);
}

}  // namespace

int runPlaytest(const PlaytestArgs& a) {
  const auto game = loadGame(a.game);
  std::vector<std::string> scenes = a.scenes;
  if (scenes.empty()) scenes = levelScenes(*game);
  for (const std::string& s : scenes)
    if (game->indexOf(s) < 0) throw InputError(a.game, "", fmt::format("the game has no scene '{}'", s));
  if (scenes.empty())
    throw InputError(a.game, "",
                     "the game has no level (a scene with a player and a level end): name one with --scene and --goal");
#ifndef MK_PNG
  if (!a.map.empty())
    throw InputError("--map", "", "this missionkit was built without stb (libstb-dev), which writes the map's PNG");
#endif
  // Every output checked before any level is played, never one of the game's files nor another output.
  std::vector<fs::path> taken{game->file};
  for (const SceneFile& sf : game->scenes) taken.push_back(sf.path);
  auto output = [&](std::optional<OutputFile>& o, const std::string& file, const char* what) {
    if (file.empty()) return;
    o.emplace(file, what, taken);
    taken.push_back(o->target());
  };
  std::optional<OutputFile> written, junitFile, report;
  output(written, a.write, "the written play");
  output(junitFile, a.junit, "the JUnit report");
  output(report, a.report, "the report");
  std::vector<std::optional<OutputFile>> maps(scenes.size());
  if (!a.map.empty())
    for (std::size_t i = 0; i < scenes.size(); ++i) output(maps[i], mapFile(a.map, scenes[i], scenes.size() > 1), "the map");

  // No more processes than levels: 3 levels on 8 cores give 3. hardware_concurrency may return 0
  // when it cannot tell, hence the floor of 1. A single level gives 1 and takes the branch without
  // children, which keeps a child from starting children of its own.
  const int jobs = std::min<int>(static_cast<int>(scenes.size()),
                                 a.jobs > 0 ? a.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  const bool live = !a.quiet && isatty(STDOUT_FILENO);
  // An entry stays empty until its level is done, and shown is the first one not yet printed. If
  // level 2 of 0 to 2 ends first, nothing is printed; level 0 then prints itself, and level 1
  // prints 1 and 2.
  std::vector<std::optional<ordered_json>> levels(scenes.size());
  std::size_t shown = 0, done = 0, won = 0, notWon = 0, errors = 0;
  // Lines in the game's order, each as soon as it and every level before it are done.
  auto over = [&](std::size_t i, ordered_json level) {
    ++done;
    if (level.contains("error")) ++errors;
    else if (level["won"].get<bool>()) ++won;
    else ++notWon;
    levels[i] = std::move(level);
    if (live) std::cout << "\r\033[K";
    for (; shown < levels.size() && levels[shown]; ++shown) {
      std::cout << escapedForTerminal((*levels[shown])["summary"].get<std::string>()) << "\n";
      if (a.verbose)
        for (const auto& step : (*levels[shown])["plan"])
          std::cout << "  " << escapedForTerminal(step.get<std::string>()) << "\n";
    }
    if (live && done < scenes.size())
      std::cout << fmt::format("[{}/{} levels] {} won, {} not won, {} errors", done, scenes.size(), won, notWon, errors)
                << std::flush;
  };
  const auto began = Clock::now();
  if (jobs <= 1) {
    PlaytestOptions options;
    options.goal = a.goal;
    options.search.budget = a.budget;
    options.picture = !a.map.empty();
    // Search notes show only in this branch: children are started without a verbose flag, and the
    // parent prints just the plans from their reports.
    if (a.verbose) options.search.note = [](const std::string& line) { std::cout << escapedForTerminal(line) << "\n"; };
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      if (live)
        std::cout << fmt::format("\r\033[K[{}/{} levels] {}: searching...", i + 1, scenes.size(), scenes[i]) << std::flush;
      const LevelOutcome o = playtestLevel(game, scenes[i], options);
#ifdef MK_PNG
      if (maps[i]) {
        maps[i]->write(png(o.map));
        maps[i]->commit();
      }
#endif
      over(i, levelReport(o));
    }
  } else {
    // Each level in a process of its own, which writes its own map and tells the rest in its report.
    Cancelling cancel;
    ScratchFolder scratch("missionkit-playtest");
    std::vector<Child> children(scenes.size());
    std::vector<fs::path> reports(scenes.size());
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      reports[i] = scratch / fmt::format("{}.json", i);
      Child& c = children[i];
      // One scene with -j 1 puts the child on the in-process branch above, so its report holds
      // exactly one level. fmt's {} prints the budget as the shortest text that reads back as the
      // same double.
      c.args = {
          "playtest",         a.game, "--scene", scenes[i], "-j", "1", "-q", "--budget", fmt::format("{}", a.budget), "--report",
          reports[i].string()};
      if (!a.goal.empty()) c.args.insert(c.args.end(), {"--goal", a.goal});
      if (maps[i]) {
        c.args.insert(c.args.end(), {"--map", maps[i]->target().string()});
        maps[i].reset();  // the child writes it
      }
      c.output = scratch / fmt::format("{}.out", i);
    }
    runChildren(
        children, jobs,
        [&](std::size_t i) {
          const Child& c = children[i];
          // Read keeping the order of keys, so that a play written from it is the one a level alone writes.
          const ordered_json r = ordered_json::parse(readAll(reports[i]), nullptr, false);
          // Codes 0 and 1 are both verdicts, won and not won. Any other code, or a report that
          // does not parse, makes an error entry for this level alone; parse is told not to throw
          // and yields a value that is no object.
          const int code = c.exitCode();
          if ((code == 0 || code == 1) && r.is_object() && r.contains("levels") && r["levels"].size() == 1)
            over(i, r["levels"][0]);
          else over(i, levelError(scenes[i], c.errorLines()));
        },
        cancel);
    // Cancelled: every level was stopped and waited for; the scratch folder goes, then the program.
    if (cancel.signal()) {
      std::cout << fmt::format("{}cancelled by SIG{}: the levels playing were stopped\n", live ? "\r\033[K" : "",
                               sigabbrev_np(cancel.signal()));
      // Removed by hand, because a process ended by a signal runs no destructors.
      scratch.remove();
      cancel.endBySignal();
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  if (live) std::cout << "\r\033[K";
  std::cout << fmt::format("{} level{} in {:.2f} s, {} at once: {} won, {} not won, {} error{}\n", scenes.size(),
                           scenes.size() == 1 ? "" : "s", seconds, std::max(1, jobs), won, notWon, errors, errors == 1 ? "" : "s");
  std::vector<ordered_json> all;
  for (auto& l : levels) all.push_back(*l);
  if (written) {
    std::vector<ordered_json> runs;
    for (const ordered_json& l : all)
      if (l.contains("run")) runs.push_back(l["run"]);
    if (!runs.empty()) {
      // The play names the game relative to the folder it is written in: out/play.json and
      // games/cave/game.json give ../games/cave/game.json. Both are made absolute first so that
      // they share a base.
      const fs::path folder = fs::absolute(written->file()).parent_path();
      written->write(writtenPlays(runs, fs::relative(fs::absolute(game->file), folder).string()));
      written->commit();
    } else {
      std::cerr << fmt::format("{}: not written: no level was won\n", a.write);
    }
  }
  if (junitFile) junit(*junitFile, a.game, all, seconds);
  if (report) {
    // The parallel branch reads this same shape back from its children: an object whose levels
    // array holds the entries. Renaming a key here or in levelReport has to be matched there, in
    // over and in junit.
    ordered_json doc = {{"game", a.game}, {"levels", all}};
    report->write(doc.dump(2) + "\n");
    report->commit();
  }
  // An error outweighs a level not won: 1 error and 3 not won give 2.
  return errors > 0 ? 2 : notWon > 0 ? 1 : 0;
}

}  // namespace mk
