// A session's live input, written down by the recording, replays through the runner to the same end.
#include "viewer/recording.h"

#include "host/io/memory_store.h"
#include "host/io/output_file.h"
#include "host/scenarios/runner.h"
#include "host/frame/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace mk::viewer {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(Recording, LiveStepsReplayHeadlessToTheSameEnd) {
  Scenario s = loadScenario(fs::path(MK_SOURCE_DIR) / "tests/viewer/fixtures/level.json");
  // With the fixture's own steps gone and the end pushed out to 100 s, the live steps are the
  // run's sole input and the afterFrame hook ends it.
  s.runs.front().steps.clear();
  s.runs.front().until = 100;
  // One key with a value and one without: both forms have to survive the written file, as checked
  // on the replay below.
  s.runs.front().store = {{"Level", 3}, {"Gone", std::nullopt}};
  // What a player did, frame by frame, as the viewer hands it to the runner.
  const std::map<long, std::vector<json>> played = {{2, {{{"move", "player"}, {"to", {0.0, 1.0, 0.25}}}}},
                                                    {5, {{{"look", "view"}, {"toward", {3.0, 1.6, 4.0}}}, {{"hold", "Use"}}}},
                                                    {9, {{{"clickUI", "menu"}}, {{"release", "Use"}}}},
                                                    {12, {{{"deactivate", "aside"}}}}};
  Recording rec;
  RunOptions o;
  long frames = 0;
  o.liveSteps = [&](World& w) {
    // Opened on frame 0, ahead of the first recorded step, which comes at frame 2.
    if (w.frame() == 0) rec.beginRun(s.runs.front());
    std::vector<Step> out;
    if (auto it = played.find(w.frame()); it != played.end())
      for (auto& d : it->second) {
        // The recording and the runner get the same step at the same moment: frame 9 at 60 fps is
        // 0.15 s in both.
        rec.step(w.frame(), 60, d);
        out.push_back(Step{w.frame() / 60.0, d.begin().key(), d, "/live"});
      }
    return out;
  };
  // The 20th call makes the count 20 and returns false, so frames 0 to 19 have run.
  o.afterFrame = [&](World&) { return ++frames < 20; };  // the window closes after 20 frames
  // The count is captured by reference, so endRun gets its final value.
  o.runEnded = [&](World& w, const mk::Run& r) { rec.endRun(w, r, frames); };
  MemoryStore store;
  const Outcome live = runScenario(s, store, o);
  EXPECT_TRUE(live.failures.empty());
  EXPECT_EQ(live.frames, 20);

  const fs::path file = fs::temp_directory_path() / ("mk_recording_" + std::to_string(::getpid()) + ".json");
  {
    mk::OutputFile out(file, "the recording");
    rec.write(out.stream(), file);
    // Committed and closed by the end of this scope, before the file is read back.
    out.commit();
  }
  {
    std::ifstream in(file);
    const fs::path written = json::parse(in)["runs"][0]["game"].get<std::string>();
    EXPECT_TRUE(written.is_relative()) << written;
    // Resolved against the recording's folder, not the working directory.
    EXPECT_TRUE(fs::equivalent(file.parent_path() / written, s.runs.front().game->file)) << written;
  }
  const Scenario replay = loadScenario(file);
  ASSERT_EQ(replay.runs.size(), 1u);
  const mk::Run& r = replay.runs.front();
  EXPECT_TRUE(fs::equivalent(r.game->file, s.runs.front().game->file)) << "the game path is relative to the recording";
  EXPECT_EQ(r.store.at("Level"), 3);
  EXPECT_FALSE(r.store.at("Gone").has_value());
  // Fatal on a mismatch, since the const lookup of "expect" below needs the key to exist.
  ASSERT_EQ(r.steps.back().action, "expect");
  const json& end = r.steps.back().data["expect"];
  EXPECT_EQ(end["active"]["aside"], false);
  EXPECT_EQ(end["store"]["Level"], 3);
  EXPECT_EQ(end["position"]["player"], (json{0.0, 1.0, 0.25}));
  // Frame 19, the last of the 20, starts at 19/60 s.
  EXPECT_DOUBLE_EQ(r.until, 19.0 / 60);

  // A new store, so nothing the live run saved can help the replay.
  MemoryStore fresh;
  const Outcome again = runScenario(replay, fresh, {});
  // The streamed front() is evaluated only on failure, when the list has an entry.
  EXPECT_TRUE(again.failures.empty()) << again.failures.front().what << ": expected " << again.failures.front().expected
                                      << ", found " << again.failures.front().found;
  EXPECT_EQ(again.frames, 20);
  fs::remove(file);
}

}  // namespace
}  // namespace mk::viewer
