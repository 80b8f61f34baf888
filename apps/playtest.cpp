#include "playtest.h"

#include "host/io/output_file.h"
#include "host/io/terminal.h"
#include "host/level/game.h"
#include "host/playtest/playtest.h"
#include "host/playtest/written_play.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>

#ifdef MK_PNG
#include <stb_image_write.h>
#endif

#include <unistd.h>

namespace mk {

namespace {

using nlohmann::ordered_json;

#ifdef MK_PNG
std::string png(const MapPicture& m) {
  std::string out;
  auto put = [](void* to, void* data, int size) { static_cast<std::string*>(to)->append(static_cast<const char*>(data), size); };
  stbi_write_png_to_func(put, &out, m.width, m.height, 4, m.rgba.data(), m.width * 4);
  return out;
}
#endif

// The map of one level among several: FILE.png becomes FILE-LEVEL.png.
std::string mapFile(const std::string& given, const std::string& scene, bool several) {
  if (!several) return given;
  const std::filesystem::path p(given);
  return (p.parent_path() / fmt::format("{}-{}{}", p.stem().string(), scene, p.extension().string())).string();
}

std::string summaryLine(const LevelOutcome& o) {
  const SearchResult& r = o.result;
  const std::string found = fmt::format("{} plays, {:.0f}k frames, {:.2f} s", r.plays, r.frames / 1000.0, r.seconds);
  if (r.won)
    return fmt::format("WON      {}: {} in {:.1f} s of play, {} action{} ({})", o.scene, o.goal.words(), o.playSeconds, r.plan.size(),
                       r.plan.size() == 1 ? "" : "s", found);
  return fmt::format("NOT WON  {}: {} ({})", o.scene, o.blocker.words(), found);
}

}  // namespace

int runPlaytest(const PlaytestArgs& a) {
  const auto game = loadGame(a.game);
  std::vector<std::string> scenes = a.scenes;
  if (scenes.empty()) scenes = levelScenes(*game);
  for (const std::string& s : scenes)
    if (game->indexOf(s) < 0) throw InputError(a.game, "", fmt::format("the game has no scene '{}'", s));
  if (scenes.empty()) throw InputError(a.game, "", "the game has no level: no scene has a player and a level end");
#ifndef MK_PNG
  if (!a.map.empty()) throw InputError("--map", "", "this missionkit was built without stb (libstb-dev), which writes the map's PNG");
#endif
  std::vector<std::filesystem::path> taken{game->file};
  for (const SceneFile& sf : game->scenes) taken.push_back(sf.path);
  std::optional<OutputFile> written;
  if (!a.write.empty()) {
    written.emplace(a.write, "the written play", taken);
    taken.push_back(written->target());
  }
  std::vector<OutputFile> maps;
  if (!a.map.empty())
    for (const std::string& s : scenes) {
      maps.emplace_back(mapFile(a.map, s, scenes.size() > 1), "the map", taken);
      taken.push_back(maps.back().target());
    }
  PlaytestOptions options;
  options.goal = a.goal;
  options.search.budget = a.budget;
  options.picture = !a.map.empty();
  if (a.verbose) options.search.note = [](const std::string& line) { std::cout << escapedForTerminal(line) << "\n"; };
  const bool live = !a.quiet && isatty(STDOUT_FILENO);
  int won = 0, lost = 0;
  std::vector<ordered_json> runs;
  const auto began = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (live) std::cout << fmt::format("\r\033[K[{}/{}] {}: searching...", i + 1, scenes.size(), scenes[i]) << std::flush;
    const LevelOutcome o = playtestLevel(game, scenes[i], options);
    if (live) std::cout << "\r\033[K";
    std::cout << escapedForTerminal(summaryLine(o)) << "\n";
    if (o.result.won) {
      ++won;
      runs.push_back(o.run);
    } else {
      ++lost;
    }
#ifdef MK_PNG
    if (!maps.empty()) {
      maps[i].write(png(o.map));
      maps[i].commit();
    }
#endif
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::cout << fmt::format("{} level{}: {} won, {} not won ({:.2f} s)\n", scenes.size(), scenes.size() == 1 ? "" : "s", won, lost,
                           seconds);
  if (written && !runs.empty()) {
    const std::filesystem::path folder = std::filesystem::absolute(written->file()).parent_path();
    written->write(writtenPlays(runs, std::filesystem::relative(std::filesystem::absolute(game->file), folder).string()));
    written->commit();
  }
  return lost > 0 ? 1 : 0;
}

}  // namespace mk
