// The viewer's edit mode as a level author uses it, driven by a script under a virtual display: an
// editing session saved through the scene writer, its recording replayed headless, and a scene file
// rewritten on disk while the viewer runs.
#include "tests/support/shell.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using mk::test::missionkit;
using mk::test::Result;
using mk::test::shell;

Result play(const std::string& args) {
  return shell(std::string("xvfb-run -a -s \"-screen 0 1280x720x24\" ") + MK_MISSIONKIT + " play " + args);
}

#define NEED_DISPLAY()                                         \
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) \
  GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)"

// The demo game and its scenarios copied where a session may write: scenarios/ beside games/demo/.
class Copy {
 public:
  explicit Copy(const std::string& name)
      : root_(fs::temp_directory_path() / ("mk_edit_" + std::to_string(::getpid()) + "_" + name)) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "games");
    fs::copy(fs::path(MK_SOURCE_DIR) / "games/demo", root_ / "games/demo", fs::copy_options::recursive);
    fs::copy(fs::path(MK_SOURCE_DIR) / "scenarios", root_ / "scenarios", fs::copy_options::recursive);
    fs::copy(fs::path(MK_SOURCE_DIR) / "tests/viewer/fixtures/edit_session.json", root_ / "scenarios/edit_session.json");
  }
  ~Copy() { fs::remove_all(root_); }
  fs::path operator/(const std::string& p) const { return root_ / p; }

 private:
  fs::path root_;
};

json readJson(const fs::path& f) {
  std::ifstream in(f);
  return json::parse(in);
}

// The JSON pointers where two documents differ (a key or element added, removed or changed).
void differences(const json& a, const json& b, const std::string& at, std::set<std::string>& out) {
  if (a.type() == b.type() && a.is_object()) {
    for (auto& [k, v] : a.items())
      if (!b.contains(k)) out.insert(at + "/" + k);
      else differences(v, b[k], at + "/" + k, out);
    for (auto& [k, v] : b.items())
      if (!a.contains(k)) out.insert(at + "/" + k);
    return;
  }
  if (a.type() == b.type() && a.is_array()) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
      if (i >= a.size() || i >= b.size()) out.insert(at + "/" + std::to_string(i));
      else differences(a[i], b[i], at + "/" + std::to_string(i), out);
    return;
  }
  if (a != b) out.insert(at);
}

std::size_t indexOf(const json& scene, const std::string& id) {
  for (std::size_t i = 0; i < scene["objects"].size(); ++i)
    if (scene["objects"][i]["id"] == id) return i;
  return static_cast<std::size_t>(-1);
}

// How many pixels of a rectangle are of the crate's orange.
int orangeIn(const fs::path& png, int x0, int y0, int x1, int y1) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 3);
  if (!data) return -1;
  int count = 0;
  for (int y = y0; y < y1 && y < h; ++y)
    for (int x = x0; x < x1 && x < w; ++x) {
      const unsigned char* p = data + (static_cast<std::size_t>(y) * w + x) * 3;
      if (p[0] > p[1] + 30 && p[1] > p[2] + 20) ++count;
    }
  stbi_image_free(data);
  return count;
}

// Selects an object, moves it, changes a field, adds an object, undoes one change and saves: the
// file differs from the original only in those keys, and the level still checks and plays.
TEST(Editing, ScriptedSessionSavesOnlyWhatItChanged) {
  NEED_DISPLAY();
  Copy c("session");
  const fs::path scene = c / "games/demo/scenes/story.json", shot = c / "editing.png", rec = c / "recorded.json";
  const json original = readJson(scene);
  const std::string s = (c / "scenarios/edit_session.json").string();
  const Result r = play("--unpaced " + s + " --script " + s + " --screenshot 0.85 " + shot.string() + " --record " + rec.string());
  ASSERT_EQ(r.code, 0) << r.output;

  const json saved = readJson(scene);
  std::set<std::string> changed;
  differences(original, saved, "", changed);
  const std::size_t light = indexOf(original, "exitLight"), slam = indexOf(original, "slamBox");
  const std::set<std::string> want = {
      "/objects/" + std::to_string(light) + "/position/0",                     // [0, 3, 50] became [1, 3, 50]
      "/objects/" + std::to_string(slam) + "/components/1/triggerboxColor/0",  // [1, 0.5, 0, 1] became [0, 1, 0, 1]
      "/objects/" + std::to_string(slam) + "/components/1/triggerboxColor/1",
      "/objects/" + std::to_string(original["objects"].size()),  // the crate, added last
  };
  EXPECT_EQ(changed, want);
  EXPECT_EQ(saved["objects"][light]["position"], (json{1, 3, 50}));
  EXPECT_EQ(saved["objects"].back()["id"], "crate");
  EXPECT_EQ(saved["objects"][indexOf(saved, "hallLight")], original["objects"][indexOf(original, "hallLight")])
      << "the undone name";
  EXPECT_GT(orangeIn(shot, 700, 280, 780, 350), 300) << "the added crate is drawn where the session put it";

  const Result check = missionkit("check " + (c / "games/demo/game.json").string());
  EXPECT_EQ(check.code, 0) << check.output;
  const Result demo = missionkit("run " + (c / "scenarios/demo.json").string());
  EXPECT_EQ(demo.code, 0) << demo.output;

  // The session recorded replays headless from the original file to the same saved one.
  std::ofstream(scene, std::ios::trunc) << original.dump(2);
  const Result replay = missionkit("run " + rec.string() + " --save-in-place");
  EXPECT_EQ(replay.code, 0) << replay.output;
  EXPECT_EQ(readJson(scene), saved);
}

// A scene file rewritten on disk while the viewer plays is read again within a second; a refused
// one, one renamed away and one made a loop of links leave the scene as it was and the session
// going.
TEST(Editing, SceneRewrittenOnDiskIsShownWithinASecond) {
  NEED_DISPLAY();
  Copy c("reload");
  const fs::path scene = c / "games/demo/scenes/story.json", started = c / "started.png", script = c / "scenarios/reload.json";
  std::ofstream(script) << R"({ "game": "../games/demo/game.json", "scene": "story", "screen": [640, 360],
    "steps": [ { "at": 5.5, "expect": { "position": { "rubble": [2, 0.5, 24] } } } ], "until": 6 })";
  // The viewer's output goes to a file, read as it comes: the files are rewritten once it watches them.
  const fs::path log = c / "viewer.log";
  Result r;
  std::thread viewer([&] {
    r = play(script.string() + " --script " + script.string() + " --screenshot 0.3 " + started.string() + " > " + log.string());
  });
  auto said = [&](const std::string& what) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find(what) != std::string::npos;
  };
  for (int i = 0; i < 600 && !said("are read again when they change"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // First a file the loader refuses, then the level with the rubble moved.
  std::ofstream(scene, std::ios::trunc) << "{ \"objects\": [ { \"id\": 5 } ] }";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  fs::remove(scene);
  fs::create_symlink(scene.filename(), scene);  // a link to itself
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  fs::remove(scene);
  std::ofstream(scene) << "{ \"objects\": [ { \"id\": 6 } ] }";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  fs::rename(scene, c / "away.json");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  json doc = readJson(fs::path(MK_SOURCE_DIR) / "games/demo/scenes/story.json");
  doc["objects"][indexOf(doc, "rubble")]["position"] = {2, 0.5, 24};
  std::ofstream(scene, std::ios::trunc) << doc.dump(2);
  viewer.join();
  {
    std::ifstream in(log);
    r.output += std::string((std::istreambuf_iterator<char>(in)), {});
  }
  ASSERT_TRUE(fs::exists(started)) << r.output;
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("play: not read again"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("needs a non-empty string \"id\""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("story.json cannot be read: there is no such file"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("story.json cannot be read (Too many levels of symbolic links)"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("filesystem error"), std::string::npos) << r.output;
  std::smatch m;
  const std::regex read(R"(play: read again at frame \d+, ([0-9.]+) s after the change: story.json)");
  ASSERT_TRUE(std::regex_search(r.output, m, read)) << r.output;
  EXPECT_LT(std::stod(m[1]), 1.0);
}

}  // namespace
