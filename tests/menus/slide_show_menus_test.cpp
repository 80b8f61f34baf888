// The slide-show menus: every screen's rectangles, the level list from the stored "level", the
// level-select and last-level modes of all four classes, and a level left without slides.
#include "menus/slide_show_menus.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>

namespace mk {
namespace {

using testing::Harness;
using Texts = std::vector<std::string>;

constexpr const char* kGame = "tests/menus/fixtures/game.json";

std::string menuScene(const std::string& type, int names, const std::string& extra = "") {
  std::vector<std::string> all{"\"alpha\"", "\"bravo\"", "\"charlie\"", "\"delta\"", "\"echo\""};
  all.resize(static_cast<std::size_t>(names));
  return fmt::format(R"({{ "objects": [ {{ "id": "menu", "components": [ {{ "type": "{}", "loadTexture": "loading.png",
      "controlsBackground": {{ "background": "controls.png" }}, "levelStrings": [{}],
      "imageClass": [ {{ "imageSlides": ["a1.png", "a2.png"] }}, {{ "imageSlides": ["b1.png"] }} ] {} }} ] }} ] }})",
                     type, fmt::join(all, ", "), extra);
}

// The drawn texts of the last GUI pass (textures by picture name), in drawing order.
Texts drawn(Harness& h) {
  Texts out;
  for (auto& d : h.rec().lastGui)
    out.push_back(d["kind"] == "texture" ? fmt::format("[{}]", d["picture"].get<std::string>()) : d["text"].get<std::string>());
  return out;
}

Rect drawnRect(Harness& h, const std::string& text) {
  for (auto& d : h.rec().lastGui)
    if ((d.contains("text") && d["text"] == text) || (d.contains("picture") && d["picture"] == text))
      return {d["rect"][0].get<float>(), d["rect"][1].get<float>(), d["rect"][2].get<float>(), d["rect"][3].get<float>()};
  ADD_FAILURE() << "nothing drawn as '" << text << "'";
  return {};
}

void click(Harness& h, const std::string& text) {
  const Rect r = drawnRect(h, text);
  h.world().clickAt(r.x + r.w / 2, r.y + r.h / 2);
  h.frames(1);
}

void expectRect(Harness& h, const std::string& text, Rect want) {
  SCOPED_TRACE(text);
  const Rect r = drawnRect(h, text);
  EXPECT_NEAR(r.x, want.x, 0.01);
  EXPECT_NEAR(r.y, want.y, 0.01);
  EXPECT_NEAR(r.w, want.w, 0.01);
  EXPECT_NEAR(r.h, want.h, 0.01);
}

struct Layout {
  const char* name;
  int w, h;
  Rect play, controls, exit, level0, level2, back, next, box;
};

// Integer divisions show at the odd size: 1281 div 7 is 183, 721 div 9 is 80.
const Layout kLayouts[] = {
    {"1920x1080",
     1920,
     1080,
     {855.41f, 360, 320, 135},
     {855.41f, 540, 320, 135},
     {855.41f, 720, 320, 135},
     {850.53f, 180, 320, 120},
     {850.53f, 420, 320, 120},
     {847.54f, 54, 320, 120},
     {1476.92f, 900, 320, 120},
     {10, 180, 1900, 950}},
    {"1281x721",
     1281,
     721,
     {570.53f, 240, 213, 90},
     {570.53f, 360, 213, 90},
     {570.53f, 480.67f, 213, 90},
     {568.21f, 120, 213, 80},
     {568.21f, 280, 213, 80},
     {565.84f, 36, 213, 80},
     {985.38f, 600.83f, 213, 80},
     {10, 120, 1261, 591}},
};

class MenuLayout : public ::testing::TestWithParam<Layout> {};

// Walks every screen: main, controls and back, the level list, a level's slides.
TEST_P(MenuLayout, EveryScreenDrawsItsRectangles) {
  const Layout& l = GetParam();
  Harness h(menuScene("MenuManagerFirst", 5), WorldOptions{60, l.w, l.h, 2}, {{"level", 3}});
  h.frames(1);
  EXPECT_EQ(drawn(h), (Texts{"Play", "Controls", "Exit"}));
  expectRect(h, "Play", l.play);
  expectRect(h, "Controls", l.controls);
  expectRect(h, "Exit", l.exit);

  click(h, "Controls");
  EXPECT_EQ(drawn(h), (Texts{"Return", ""}));
  expectRect(h, "Return", l.back);
  expectRect(h, "", l.box);
  EXPECT_EQ(h.rec().lastGui[1]["kind"], "box");
  click(h, "Return");
  click(h, "Play");
  EXPECT_EQ(drawn(h), (Texts{"alpha", "bravo", "charlie", "Return"}));
  expectRect(h, "alpha", l.level0);
  expectRect(h, "charlie", l.level2);
  expectRect(h, "Return", l.back);

  click(h, "alpha");
  EXPECT_EQ(drawn(h), (Texts{"[a1.png]", "Next"}));
  expectRect(h, "a1.png", {0, 0, float(l.w), float(l.h)});
  expectRect(h, "Next", l.next);
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& i) { return std::string(i.param.name); });

struct ListCase {
  const char* name;
  std::optional<int> stored;
  int names;
  Texts buttons;
  int storedAfter;
};

const ListCase kLists[] = {
    {"NothingStored", std::nullopt, 5, {"alpha", "Return"}, 1},
    {"ZeroStored", 0, 2, {"alpha", "Return"}, 1},
    {"NegativeStored", -2, 5, {"alpha", "Return"}, 1},
    {"OneOfFive", 1, 5, {"alpha", "Return"}, 1},
    {"ThreeOfFive", 3, 5, {"alpha", "bravo", "charlie", "Return"}, 3},
    {"ThreeOfTwo", 3, 2, {"alpha", "bravo", "Return"}, 3},
};

class LevelList : public ::testing::TestWithParam<ListCase> {};

TEST_P(LevelList, ShowsTheUnlockedLevelsThatHaveNames) {
  const ListCase& c = GetParam();
  std::map<std::string, int> stored;
  if (c.stored) stored["level"] = *c.stored;
  Harness h(menuScene("MenuManagerFirst", c.names), {}, stored);
  EXPECT_EQ(h.store().getInt("level", -1), c.storedAfter);  // written at creation, before any frame
  h.frames(1);
  click(h, "Play");
  EXPECT_EQ(drawn(h), c.buttons);

  // A 0 stored while the menu is open is read back as it is: the list, "Return" too, goes blank.
  h.store().setInt("level", 0);
  h.frames(1);
  EXPECT_EQ(drawn(h), Texts{});
}

INSTANTIATE_TEST_SUITE_P(StoredLevel, LevelList, ::testing::ValuesIn(kLists),
                         [](const auto& i) { return std::string(i.param.name); });

struct MenuClass {
  const char* prefix;  // of the fixture's objects
  const char* lastScene;
};

const MenuClass kClasses[] = {{"first", "level2"}, {"four", "level5"}, {"seven", "level8"}, {"last", "level0"}};

class EveryMenuClass : public ::testing::TestWithParam<MenuClass> {};

// Level-select mode opens on the list with no way back; the chosen level's slides run, then it loads.
TEST_P(EveryMenuClass, LevelSelectOpensOnTheListAndLoadsTheChosenLevel) {
  auto h = Harness::fromGame(kGame, "menus");
  h->obj(std::string(GetParam().prefix) + "_select").setActive(true);
  h->frames(1);
  EXPECT_EQ(drawn(*h), (Texts{"level2"}));  // "level" was 0: one level, and no "Return"
  h->store().setInt("level", 2);
  h->frames(1);
  EXPECT_EQ(drawn(*h), (Texts{"level2", "level5"}));
  click(*h, "level5");
  EXPECT_EQ(drawn(*h), (Texts{"[b1.png]", "Next"}));
  click(*h, "Next");
  EXPECT_EQ(drawn(*h), (Texts{"[b2.png]", "Next"}));
  EXPECT_EQ(h->world().activeSceneName(), "menus");
  click(*h, "Next");  // the last picture's "Next": the following pass loads
  EXPECT_EQ(drawn(*h), (Texts{"[loading.png]"}));
  EXPECT_EQ(h->world().activeSceneName(), "level5");
}

// Last-level mode plays entry 0's slides at once and ends in the class's own scene.
TEST_P(EveryMenuClass, LastLevelPlaysTheFirstSlidesThenLoadsTheClassScene) {
  auto h = Harness::fromGame(kGame, "menus");
  h->obj(std::string(GetParam().prefix) + "_last").setActive(true);
  h->frames(1);
  EXPECT_EQ(drawn(*h), (Texts{"[end1.png]", "Next"}));
  click(*h, "Next");
  EXPECT_EQ(drawn(*h), (Texts{"[end2.png]", "Next"}));
  click(*h, "Next");
  EXPECT_EQ(h->world().activeSceneName(), GetParam().lastScene);
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryMenuClass, ::testing::ValuesIn(kClasses),
                         [](const auto& i) { return std::string(i.param.prefix); });

TEST(SlideShowMenu, ExitQuits) {
  Harness h(menuScene("MenuManager7First", 2));
  h.frames(1);
  click(h, "Exit");
  EXPECT_TRUE(h.rec().quit);
}

// With one GUI pass a frame the loading picture and the load request come a frame after the click.
TEST(SlideShowMenu, AOnePictureShowLoadsInThePassAfterItsNext) {
  auto h = Harness::fromGame(kGame, "menus", WorldOptions{60, 1920, 1080, 1}, {{"level", 1}});
  h->obj("first_select").setActive(true);
  h->frames(1);
  click(*h, "level2");
  h->frames(1);
  EXPECT_EQ(drawn(*h), (Texts{"[a1.png]", "Next"}));
  click(*h, "Next");
  EXPECT_EQ(drawn(*h), (Texts{"[a1.png]", "Next"}));
  EXPECT_EQ(h->world().activeSceneName(), "menus");
  h->frames(1);
  EXPECT_EQ(h->world().activeSceneName(), "level2");
}

// A level with an empty slide list, or none at all, would index past its pictures: it loads at
// once, with one warning that names it.
TEST(SlideShowMenu, ALevelWithoutSlidesLoadsWithOneWarning) {
  for (const char* level : {"level5", "level8"}) {
    SCOPED_TRACE(level);
    auto h = Harness::fromGame(kGame, "no_slides", WorldOptions{60, 1920, 1080, 1}, {{"level", 3}});
    h->frames(1);
    click(*h, "Play");
    h->frames(1);  // one pass a frame: the list is drawn in the frame after the click
    click(*h, level);
    h->frames(1);
    EXPECT_EQ(drawn(*h), Texts{});
    h->frames(1);
    EXPECT_EQ(drawn(*h), (Texts{"[loading.png]"}));
    EXPECT_EQ(h->world().activeSceneName(), level);
    const int index = std::string(level) == "level5" ? 1 : 2;
    EXPECT_EQ(h->rec().logLines,
              (Texts{fmt::format("MenuManagerFirst: level {} has no slides in imageClass; its scene loads at once", index)}));
  }
}

}  // namespace
}  // namespace mk
