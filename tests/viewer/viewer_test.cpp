// The viewer as a user starts it (`missionkit play`), under a virtual display: screenshots probed at
// chosen pixels, a recorded session replayed headless, and the same trace as the runner's.
#include "tests/support/shell.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using mk::test::missionkit;
using mk::test::Result;
using mk::test::shell;

bool haveDisplay() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

Result play(const std::string& args) {
  return shell(std::string("xvfb-run -a -s \"-screen 0 1024x768x24\" ") + MK_MISSIONKIT + " play --unpaced " + args);
}

#define NEED_DISPLAY() \
  if (!haveDisplay()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)"

fs::path scratchDir() { return fs::temp_directory_path() / ("mk_viewer_" + std::to_string(::getpid())); }

fs::path scratch(const std::string& name) {
  fs::create_directories(scratchDir());
  return scratchDir() / name;
}

class Scratch : public ::testing::Environment {
 public:
  void TearDown() override { fs::remove_all(scratchDir()); }
};
const auto* const kScratch = ::testing::AddGlobalTestEnvironment(new Scratch);

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Image readPng(const fs::path& file) {
  Image img;
  int n = 0;
  unsigned char* data = stbi_load(file.c_str(), &img.w, &img.h, &n, 3);
  if (data) img.rgb.assign(data, data + static_cast<std::size_t>(img.w) * img.h * 3);
  stbi_image_free(data);
  return img;
}

// The channel that stands out of a pixel: 0 red, 1 green, 2 blue.
int dominant(std::array<int, 3> p) { return p[0] > p[1] && p[0] > p[2] ? 0 : p[1] > p[2] ? 1 : 2; }

TEST(Viewer, TitleScreenshotShowsThePlayButtonAtItsRect) {
  NEED_DISPLAY();
  const fs::path shot = scratch("title.png");
  const Result r = play("scenarios/demo.json --script tests/viewer/fixtures/title.json --screenshot 0.1 " + shot.string());
  ASSERT_EQ(r.code, 0) << r.output;
  const Image img = readPng(shot);
  ASSERT_EQ(img.w, 1920);  // the scenario's screen, not the virtual display's
  ASSERT_EQ(img.h, 1080);
  // The intro scene's "start" button has "rect": [810, 560, 300, 100] and the text "Play".
  const auto inside = img.at(830, 580), outside = img.at(790, 580), below = img.at(830, 670);
  EXPECT_NE(inside, outside);
  EXPECT_NE(inside, below);
  EXPECT_EQ(outside, below);  // both are the background
}

TEST(Viewer, LevelScreenshotsShowObjectsWhereTheCameraLooks) {
  NEED_DISPLAY();
  const fs::path before = scratch("ahead.png"), after = scratch("aside.png");
  // The camera looks along +z at a red box; a hidden box stands to its left; at 0.3 s it turns to a
  // green sphere on +x.
  const std::string script = "tests/viewer/fixtures/level.json --script tests/viewer/fixtures/level.json ";
  // Both in one session.
  ASSERT_EQ(play(script + "--screenshot 0.1 " + before.string() + " --screenshot 0.45 " + after.string()).code, 0);
  const Image a = readPng(before), b = readPng(after);
  ASSERT_EQ(a.w, 1920);
  ASSERT_EQ(b.w, 1920);
  EXPECT_EQ(dominant(a.at(960, 540)), 0) << "the red box ahead";
  EXPECT_EQ(a.at(492, 540), a.at(960, 100)) << "a hidden object is not drawn: background there";
  EXPECT_EQ(dominant(b.at(960, 540)), 1) << "the green sphere after the turn";
  EXPECT_NE(b.at(960, 540), b.at(960, 100));
  // The retained "menu" button at "rect": [60, 60, 240, 80], in both.
  EXPECT_NE(a.at(80, 75), a.at(40, 75));
  EXPECT_EQ(dominant(a.at(80, 75)), 2);
}

// How many pixels of a band stand out in red (text of a red style, a red picture).
int redIn(const Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = img.at(x, y);
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++n;
    }
  return n;
}

TEST(Viewer, GuiPassAndPicturesAtTheirRectangles) {
  NEED_DISPLAY();
  // The player's view looks at a balloon: the GUI pass draws the hand icon (red.png of the game's
  // assets/) at [960, 540, 96, 96]; once taken with "Use" at 0.2 s, a red label at [19, 108, ...]
  // centred along the top of its rect.
  const fs::path looking = scratch("looking.png"), taken = scratch("taken.png");
  const std::string script = "tests/viewer/fixtures/gui.json --script tests/viewer/fixtures/gui.json ";
  ASSERT_EQ(play(script + "--screenshot 0.1 " + looking.string()).code, 0);
  ASSERT_EQ(play(script + "--screenshot 0.35 " + taken.string()).code, 0);
  const Image a = readPng(looking), b = readPng(taken);
  ASSERT_EQ(a.w, 1920);
  ASSERT_EQ(b.w, 1920);
  EXPECT_EQ(redIn(a, 962, 542, 1054, 634), 92 * 92) << "the icon fills its rect";
  EXPECT_EQ(redIn(a, 940, 520, 958, 538), 0) << "and nothing above-left of it";
  EXPECT_EQ(redIn(b, 962, 542, 1054, 634), 0) << "no icon once the balloon is gone";
  EXPECT_EQ(redIn(a, 700, 108, 1260, 160), 0);
  EXPECT_GT(redIn(b, 700, 108, 1260, 160), 200) << "the label's text";
  EXPECT_EQ(redIn(b, 0, 108, 500, 160), 0) << "centred, not at the rect's left";
  // Retained images: a picture from assets/ fills its rect; a missing one has a placeholder.
  EXPECT_EQ(redIn(a, 1510, 710, 1690, 890), 180 * 180);
  EXPECT_EQ(redIn(a, 1510, 310, 1690, 490), 0);
  EXPECT_NE(a.at(1600, 400), a.at(1450, 400));
}

// A TriggerBox2 subtitle longer than its 200-pixel box is not wrapped: one line, centred on the box
// (which stands at the bottom of the screen, 860 to 1060 across on 1920 pixels), reaching past it.
TEST(Viewer, ALongSubtitleStaysOneLineCentredOnItsBox) {
  NEED_DISPLAY();
  const fs::path shot = scratch("subtitle.png");
  const std::string script = "tests/viewer/fixtures/subtitle.json";
  const Result r = play(script + " --script " + script + " --screenshot 0.25 " + shot.string());
  ASSERT_EQ(r.code, 0) << r.output;
  const Image img = readPng(shot);
  ASSERT_EQ(img.w, 1920);
  int left = img.w, right = -1, top = img.h, bottom = -1;
  for (int y = 980; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      if (const auto p = img.at(x, y); p[0] > 150 && p[1] < 90 && p[2] < 90) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no subtitle drawn";
  EXPECT_LT(left, 800) << "it reaches past the box's left edge";
  EXPECT_GT(right, 1120) << "and past its right edge";
  EXPECT_NEAR((left + right) / 2.0, 960, 12) << "centred on the box";
  EXPECT_LT(bottom - top, 36) << "one line of 24-pixel text, not wrapped: rows " << top << " to " << bottom;
}

TEST(Viewer, RecordedSessionReplaysHeadlessToTheSameEnd) {
  NEED_DISPLAY();
  const fs::path rec = scratch("session.json");
  const Result r = play("tests/viewer/fixtures/session.json --script tests/viewer/fixtures/session.json --record " + rec.string());
  ASSERT_EQ(r.code, 0) << r.output;
  const Result replay = missionkit("run " + rec.string());
  EXPECT_EQ(replay.code, 0) << replay.output;

  // The recording ends with the final state, so a replay that goes elsewhere fails.
  std::ifstream in(rec);
  nlohmann::json doc = nlohmann::json::parse(in);
  auto& steps = doc["runs"][0]["steps"];
  const auto& end = steps.back()["expect"];
  EXPECT_EQ(end["scene"], "level");
  EXPECT_EQ(end["active"]["aside"], false);
  EXPECT_EQ(end["position"]["player"], (nlohmann::json{0, 1, 3}));
  for (auto it = steps.begin(); it != steps.end(); ++it)
    if (it->contains("walk")) {
      steps.erase(it);
      break;
    }
  std::ofstream(rec, std::ios::trunc) << doc.dump();
  const Result strayed = missionkit("run " + rec.string());
  EXPECT_EQ(strayed.code, 1) << strayed.output;
  EXPECT_NE(strayed.output.find("position.player"), std::string::npos) << strayed.output;
}

TEST(Viewer, FrameLoopGivesTheRunnersTrace) {
  NEED_DISPLAY();
  const fs::path ran = scratch("run.jsonl"), played = scratch("play.jsonl");
  const std::string s = "tests/viewer/fixtures/session.json";
  ASSERT_EQ(missionkit("run " + s + " --trace " + ran.string()).code, 0);
  ASSERT_EQ(play(s + " --script " + s + " --trace " + played.string()).code, 0);
  std::ifstream a(ran), b(played);
  const std::string ta((std::istreambuf_iterator<char>(a)), {}), tb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_GT(ta.size(), 100u);
  EXPECT_EQ(ta, tb);
}

// An open-ended session given a number of frames ends by itself after them and says how fast they went.
// A machine without sound (a virtual display's) says so in one line of its own, not in the sound
// libraries' words.
TEST(Viewer, FramesEndTheSessionAndTellTheFrameRate) {
  NEED_DISPLAY();
  const Result r = play("tests/viewer/fixtures/game.json --frames 5");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("play: frames 2 to 5: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" frames a second; frame time median "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
  const auto noSound = r.output.find("play: no sound");
  EXPECT_TRUE(noSound == std::string::npos || r.output.find("play: no sound", noSound + 1) == std::string::npos) << r.output;
}

// Shapes small on the screen are drawn as points that cast each pixel's ray at the shape; three
// times larger they are meshes. A box and a trigger shell at 640x360, against the same view at
// 1920x1080 taken down to its size: they differ only along their outlines.
TEST(Viewer, SmallShapesLookAsTheirMeshesDo) {
  NEED_DISPLAY();
  const fs::path small = scratch("far_small.png"), large = scratch("far_large.png");
  for (const auto& [scenario, shot] : {std::pair{"small", small}, {"large", large}}) {
    const std::string s = std::string("tests/viewer/fixtures/far/") + scenario + ".json";
    const Result r = play(s + " --script " + s + " --screenshot 0.05 " + shot.string());
    ASSERT_EQ(r.code, 0) << r.output;
  }
  const Image a = readPng(small), b = readPng(large);
  ASSERT_EQ(a.w * 3, b.w);
  ASSERT_EQ(a.h * 3, b.h);
  const auto sky = a.at(0, 0);
  int shown = 0, differing = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const auto p = a.at(x, y);
      std::array<int, 3> mean{};
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          for (int c = 0; c < 3; ++c) mean[c] += b.at(3 * x + i, 3 * y + j)[c];
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(p[c] - mean[c] / 9));
      if (p != sky) ++shown;
      if (most > 40) ++differing;
    }
  EXPECT_GT(shown, 450) << "the box (about 27 pixels across) and the shell (about 16)";
  EXPECT_LT(differing, shown / 6) << "of " << shown << " pixels shown";
}

// Each level of the demo as a player first sees it, all in one session: the ground under the
// horizon (not the empty sky the view is cleared to) and an objective's label, over it or at the edge.
TEST(Viewer, EveryDemoLevelShowsItsGroundAndALabelledObjective) {
  NEED_DISPLAY();
  const std::vector<std::string> levels = {
      "defend", "kill", "missions", "interactables", "story", "levelflow_unlock", "levelflow_slides", "levelflow_panel"};
  std::string shots;
  for (std::size_t i = 0; i < levels.size(); ++i)  // each run is 61 frames at 60 fps
    shots += " --screenshot " + std::to_string(static_cast<double>(i) * 61 / 60 + 0.5) + " " + scratch(levels[i] + ".png").string();
  const std::string s = "tests/viewer/fixtures/demo_levels.json";
  const Result r = play(s + " --script " + s + shots);
  ASSERT_EQ(r.code, 0) << r.output;
  const std::array<int, 3> sky = {133, 168, 204};  // the colour the 3D pass clears to
  for (const auto& level : levels) {
    const Image img = readPng(scratch(level + ".png"));
    ASSERT_EQ(img.w, 1920) << level;
    int ground = 0, label = 0;
    for (int y = 0; y < img.h; y += 2)
      for (int x = 0; x < img.w; x += 2) {
        const auto p = img.at(x, y);
        const bool isSky = std::abs(p[0] - sky[0]) < 6 && std::abs(p[1] - sky[1]) < 6 && std::abs(p[2] - sky[2]) < 6;
        if (y > img.h * 3 / 4 && !isSky) ++ground;
        // A label's text: a pale yellow of its own.
        if (p[0] > 235 && p[1] > 222 && p[1] < 252 && p[2] > 150 && p[2] < 205) ++label;
      }
    EXPECT_GT(ground, 960 * 135 * 9 / 10) << level << ": the lowest quarter of the screen is ground";
    EXPECT_GT(label, 40) << level << ": an objective's label is drawn";
  }
}

// The README's picture is taken by the command the README gives for it, from the demo itself: run
// here into a scratch file, it shows the demo's level and matches the committed picture.
TEST(Viewer, ReadmePictureIsTheDemosOwnTakenByItsCommand) {
  NEED_DISPLAY();
  std::ifstream readme(fs::path(MK_SOURCE_DIR) / "README.md");
  std::string line, command;
  while (std::getline(readme, line))
    if (line.find("--screenshot") != std::string::npos && line.find("docs/viewer.png") != std::string::npos) command = line;
  ASSERT_FALSE(command.empty()) << "the README gives the command that takes docs/viewer.png";
  command.erase(0, command.find_first_not_of(' '));
  const fs::path shot = scratch("readme.png");
  auto replace = [&](const std::string& from, const std::string& to) {
    const auto at = command.find(from);
    ASSERT_NE(at, std::string::npos) << command;
    command.replace(at, from.size(), to);
  };
  replace("build/release/missionkit", MK_MISSIONKIT);
  replace("docs/viewer.png", shot.string());
  const Result r = shell(command);
  ASSERT_EQ(r.code, 0) << command << "\n" << r.output;
  const Image fresh = readPng(shot), committed = readPng(fs::path(MK_SOURCE_DIR) / "docs/viewer.png");
  ASSERT_EQ(fresh.w, 1920);
  ASSERT_EQ(fresh.h, 1080);
  EXPECT_EQ(dominant(fresh.at(1700, 1000)), 1) << "the level's grass";
  EXPECT_GT(fresh.at(60, 150)[2], fresh.at(60, 150)[0]) << "the HUD's kill counter panel over the sky";
  ASSERT_EQ(committed.w, fresh.w);
  ASSERT_EQ(committed.h, fresh.h);
  long differing = 0;
  for (int y = 0; y < fresh.h; ++y)
    for (int x = 0; x < fresh.w; ++x) {
      const auto a = fresh.at(x, y), b = committed.at(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 48) ++differing;
    }
  EXPECT_LT(differing, fresh.w * fresh.h / 50) << "docs/viewer.png is out of date: take it again with the README's command";
}

// Refused before any window opens, so these need no display.
TEST(Viewer, BadInputIsRefusedWithExitTwo) {
  const Result missing = missionkit("play tests/viewer/fixtures/nothing.json");
  EXPECT_EQ(missing.code, 2) << missing.output;
  EXPECT_NE(missing.output.find("nothing.json"), std::string::npos) << missing.output;
  const Result both = missionkit("play tests/viewer/fixtures/session.json --record x.json --store y.db");
  EXPECT_EQ(both.code, 2) << both.output;
  EXPECT_NE(both.output.find("--record takes no --store"), std::string::npos) << both.output;
  const Result scene = missionkit("play tests/viewer/fixtures/game.json --scene nowhere");
  EXPECT_EQ(scene.code, 2) << scene.output;
  EXPECT_NE(scene.output.find("no scene named 'nowhere'"), std::string::npos) << scene.output;
  EXPECT_FALSE(fs::exists(fs::path(MK_SOURCE_DIR) / "x.json"));
  const Result seconds = missionkit("play tests/viewer/fixtures/game.json --screenshot soon x.png");
  EXPECT_EQ(seconds.code, 2) << seconds.output;
  EXPECT_NE(seconds.output.find("SECONDS must be a number"), std::string::npos) << seconds.output;
  const Result frames = missionkit("play tests/viewer/fixtures/game.json --frames 0");
  EXPECT_EQ(frames.code, 2) << frames.output;
  EXPECT_NE(frames.output.find("--frames"), std::string::npos) << frames.output;
}

// Without a display there is no window to play in: said so, not a window drawn where nobody sees it.
TEST(Viewer, WithoutADisplayPlaySaysSoAndExitsTwo) {
  const Result r = shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 " + std::string(MK_MISSIONKIT) +
                         " play tests/viewer/fixtures/game.json");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
}

}  // namespace
