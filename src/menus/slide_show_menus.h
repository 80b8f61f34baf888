#pragma once
// Slide-show main menus: one component draws a whole menu in the GUI pass (main screen, list of the
// unlocked levels, controls screen) and plays a level's slides before loading it. The number of
// unlocked levels is the stored key "level", written once at creation when it is 0 or less.
//
// | Class               | Scene loaded after the slide show in last-level mode |
// |---------------------|------------------------------------------------------|
// | `MenuManagerFirst`  | "level2"                                             |
// | `MenuManager4First` | "level5"                                             |
// | `MenuManager7First` | "level8"                                             |
// | `MenuManagerLast`   | "level0"                                             |
#include "levelflow/progress.h"
#include "platform/declare.h"
#include "platform/gui.h"
#include "platform/host.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

struct SlideShowMenuRow {
  std::string_view lastLevelScene;
};

//                                                   last-level scene
inline constexpr SlideShowMenuRow kMenuManagerFirst{"level2"};
inline constexpr SlideShowMenuRow kMenuManager4First{"level5"};
inline constexpr SlideShowMenuRow kMenuManager7First{"level8"};
inline constexpr SlideShowMenuRow kMenuManagerLast{"level0"};

// The rectangles of the menu screens for a W by H screen. `div` terms are integer divisions of the
// integer size; `/` terms are real divisions, not rounded.
namespace menu_layout {
Rect mainButton(int w, int h, int row);  // row 0 "Play", 1 "Controls", 2 "Exit"
Rect levelButton(int w, int h, int k);
Rect returnButton(int w, int h);
Rect nextButton(int w, int h);
Rect controlsBox(int w, int h);
Rect fullScreen(int w, int h);
}  // namespace menu_layout

// Level data that leaves a selectable level (one of `levelStrings`, or entry 0 in last-level mode)
// without slides; `slideCount(k)` is the number of pictures of entry k of `entries`.
std::vector<std::string> missingSlides(const std::vector<std::string>& levelStrings, bool lastLevel, std::size_t entries,
                                       const std::function<std::size_t(std::size_t)>& slideCount);

template <class Self, const SlideShowMenuRow& Row>
class SlideShowMenu : public Component {
 public:
  enum class menuState : int { main = 0, play = 1, slide = 2, option = 3, controls = 4 };

  struct slideShowClass {
    std::vector<Picture> imageSlides;
    static void declare(Declare<slideShowClass>& d) {
      d.field("imageSlides", &slideShowClass::imageSlides).doc("The level's slides, shown one per \"Next\".");
    }
  };

  bool levelSelect = false;
  bool lastLevel = false;
  bool load = false;
  Picture loadTexture;
  TextStyle controlsBackground;
  std::vector<slideShowClass> imageClass;
  std::vector<std::string> levelStrings;
  menuState meState = menuState::main;
  int currentLevelUnlocked = 1;

  void onCreate() override {
    host().setCursor(true, CursorLock::None);
    meState = levelSelect ? menuState::play : menuState::main;
    currentLevelUnlocked = progress::offerFirstLevel(host().store());
  }

  // No lower bound here: a 0 stored while the menu is open empties the level list.
  void onFrame() override { currentLevelUnlocked = progress::offeredLevels(host().store()); }

  void onGui() override {
    if (lastLevel) {
      levelName = std::string(Row.lastLevelScene);
      slideShow();
      return;
    }
    switch (meState) {
      case menuState::main: mainScreen(); break;
      case menuState::play: levelList(); break;
      case menuState::slide: slideShow(); break;
      case menuState::controls: controlsScreen(); break;
      default: break;  // `option` has no screen
    }
  }

  std::vector<std::string> levelDataWarnings() const {
    return missingSlides(levelStrings, lastLevel, imageClass.size(),
                         [this](std::size_t k) { return imageClass[k].imageSlides.size(); });
  }

  static void declare(Declare<Self>& d) {
    d.about(
        fmt::format("A slide-show main menu drawn in the GUI pass: a main screen (\"Play\", \"Controls\", \"Exit\"), the list "
                    "of the levels unlocked so far (the first n of levelStrings, n being the stored \"level\", set to 1 at its "
                    "creation when 0 or less) and, for the level chosen, its slides (entry k of imageClass for level k), each "
                    "turned with \"Next\", after which the level's scene (its name in levelStrings) loads. In last-level mode "
                    "it plays entry 0's slides and then loads \"{}\". `check` warns of a level left without slides.",
                    Row.lastLevelScene));
    d.example(fmt::format(R"([ {{ "id": "menu", "components": [ {{ "type": "{}", "levelStrings": ["level1", "level2"],
    "imageClass": [ {{ "imageSlides": ["intro1.png", "intro2.png"] }}, {{ "imageSlides": ["level2.png"] }} ],
    "loadTexture": "loading.png" }} ] }} ])",
                          d.name()));
    d.field("levelSelect", &Self::levelSelect)
        .doc("Opens on the level list instead of the main screen, without a \"Return\".")
        .field("lastLevel", &Self::lastLevel)
        .doc(fmt::format("Last-level mode: plays entry 0's slides at once, then loads \"{}\".", Row.lastLevelScene))
        .field("load", &Self::load)
        .doc("The slides are over and the scene is loading (loadTexture over the screen).")
        .field("loadTexture", &Self::loadTexture)
        .doc("Drawn over the screen while the scene loads.")
        .field("controlsBackground", &Self::controlsBackground)
        .doc("The style of the controls screen's box (its background picture shows the controls).")
        .field("imageClass", &Self::imageClass)
        .doc("The slides of each level, in the order of levelStrings.")
        .field("currentSlide", &Self::currentSlide, Visibility::Private)
        .field("selectedLevel", &Self::selectedLevel, Visibility::Private)
        .field("levelName", &Self::levelName, Visibility::Private)
        .field("levelStrings", &Self::levelStrings)
        .doc("The levels' scene names, which are also the list's button texts.")
        .field("meState", &Self::meState, {"main", "play", "slide", "option", "controls"})
        .doc("The screen shown (set at its creation from levelSelect).")
        .field("currentLevelUnlocked", &Self::currentLevelUnlocked)
        .doc("How many levels the list offers: the stored \"level\", read every frame.")
        .warnings(&Self::levelDataWarnings)
        .stores(progress::kOfferedLevels);
  }

 private:
  int currentSlide = 0;
  int selectedLevel = 0;
  std::string levelName;
  bool warnedNoSlides_ = false;

  Gui& gui() { return host().gui(); }

  void mainScreen() {
    Gui& g = gui();
    const int w = g.width(), h = g.height();
    if (g.button(menu_layout::mainButton(w, h, 0), "Play")) meState = menuState::play;
    if (g.button(menu_layout::mainButton(w, h, 1), "Controls")) meState = menuState::controls;
    if (g.button(menu_layout::mainButton(w, h, 2), "Exit")) host().quit();
  }

  void levelList() {
    if (currentLevelUnlocked <= 0) return;
    Gui& g = gui();
    const int w = g.width(), h = g.height();
    const int shown = std::min(currentLevelUnlocked, static_cast<int>(levelStrings.size()));
    for (int k = 0; k < shown; ++k) {
      if (g.button(menu_layout::levelButton(w, h, k), levelStrings[k])) {
        selectedLevel = k;
        levelName = levelStrings[k];
        meState = menuState::slide;
      }
    }
    if (!levelSelect && g.button(menu_layout::returnButton(w, h), "Return")) meState = menuState::main;
  }

  void slideShow() {
    Gui& g = gui();
    const int w = g.width(), h = g.height();
    if (load) {
      g.texture(menu_layout::fullScreen(w, h), loadTexture);
      host().loadScene(levelName);  // again in every pass until the scene changes
      return;
    }
    const std::vector<Picture>* slides = slidesOfSelected();
    if (!slides || slides->empty()) {
      // A level without slides would index past its pictures: it plays as a show of none.
      if (!warnedNoSlides_)
        host().log(LogLevel::Warning, fmt::format("{}: level {} has no slides in imageClass; its scene loads at once",
                                                  classInfo().name, selectedLevel));
      warnedNoSlides_ = true;
      load = true;
      return;
    }
    g.texture(menu_layout::fullScreen(w, h), (*slides)[static_cast<std::size_t>(currentSlide)]);
    if (g.button(menu_layout::nextButton(w, h), "Next")) {
      ++currentSlide;
      if (currentSlide >= static_cast<int>(slides->size())) load = true;
    }
  }

  void controlsScreen() {
    Gui& g = gui();
    const int w = g.width(), h = g.height();
    if (g.button(menu_layout::returnButton(w, h), "Return")) meState = menuState::main;
    g.box(menu_layout::controlsBox(w, h), "", &controlsBackground);
  }

  const std::vector<Picture>* slidesOfSelected() const {
    if (selectedLevel < 0 || static_cast<std::size_t>(selectedLevel) >= imageClass.size()) return nullptr;
    return &imageClass[static_cast<std::size_t>(selectedLevel)].imageSlides;
  }
};

class MenuManagerFirst final : public SlideShowMenu<MenuManagerFirst, kMenuManagerFirst> {};
class MenuManager4First final : public SlideShowMenu<MenuManager4First, kMenuManager4First> {};
class MenuManager7First final : public SlideShowMenu<MenuManager7First, kMenuManager7First> {};
class MenuManagerLast final : public SlideShowMenu<MenuManagerLast, kMenuManagerLast> {};

}  // namespace mk
