#pragma once
// Level end triggers of the slide-show levels: once reached, every GUI pass fades a picture over the
// screen and begins a `waitForMenu` sequence, which offers the next level in "level" and, after its
// wait, loads the scene of build index `loadNewLevel`. No tag is tested.
//
// | Class          | Reached by                               | "Use" held | Wait before the load |
// |----------------|------------------------------------------|------------|----------------------|
// | `EndLevel`     | a collider entering                      | no         | 3 s                  |
// | `EndLevel2`    | a collider staying (every physics step)  | yes        | 3 s                  |
// | `EndLevelSlow` | a collider entering                      | no         | 1 s                  |
//
// `EndForest` ends a stretch of a level: used by the player, it switches four objects and removes itself.
#include "levelflow/progress.h"
#include "platform/declare.h"
#include "platform/gui.h"
#include "platform/switching.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace mk {

struct LevelEndRow {
  Reach reach;
  double wait;  // seconds of scaled time before the load
};

inline constexpr LevelEndRow kEndLevel{.reach = {.hook = Hook::Enter}, .wait = 3.0};
inline constexpr LevelEndRow kEndLevel2{.reach = {.hook = Hook::Stay, .use = Use::Held}, .wait = 3.0};
inline constexpr LevelEndRow kEndLevelSlow{.reach = {.hook = Hook::Enter}, .wait = 1.0};

template <class Self, const LevelEndRow& Row>
class LevelEndTrigger : public Reachable<Component> {
 public:
  int nextLevel = 0;
  int loadNewLevel = 0;
  bool triggerActive = false;
  float alphaLerp = 0;
  Picture fade;
  int levelNumber = 0;

  LevelEndTrigger() : Reachable(Row.reach) {}

  // Once per call of the GUI pass, so the fade speed follows the number of passes a frame.
  void onGui() override {
    if (!triggerActive) return;
    const float t = std::clamp(2.0f * static_cast<float>(host().deltaTime()), 0.0f, 1.0f);
    alphaLerp += (1.0f - alphaLerp) * t;
    Gui& gui = host().gui();
    gui.setColor(Color{1, 1, 1, alphaLerp});
    gui.texture(Rect{0, 0, static_cast<float>(gui.width()), static_cast<float>(gui.height())}, fade);
    // Each call begins one more; the first to finish loads the scene, which ends all the others.
    begin(waitForMenu(), "waitForMenu");
  }

  static void declare(Declare<Self>& d) {
    d.about(
        fmt::format("A level end trigger: when {}, every GUI pass fades the picture fade over the screen; the menus are offered "
                    "level levelNumber + 1 in the stored \"level\" (when levelNumber was on offer) and {} s later the scene of "
                    "build index loadNewLevel (its place in the game file's \"scenes\") is loaded. No tag is tested: any "
                    "collider reaches it.",
                    reachWords(Row.reach), Row.wait));
    declareReach(d, Row.reach);
    d.example(fmt::format(R"([ {{ "id": "levelEnd", "position": [0, 1.5, 20], "collider": {{ "box": [3, 3, 1], "trigger": true }},
    "components": [ {{ "type": "{}", "loadNewLevel": 1, "levelNumber": 1, "fade": "fade.png" }} ] }} ])",
                          d.name()));
    d.field("nextLevel", &Self::nextLevel, Visibility::Private);
    d.field("loadNewLevel", &Self::loadNewLevel)
        .doc("The build index of the scene loaded: its position in the game file's \"scenes\", from 0.")
        .namesBuildIndex();
    d.field("triggerActive", &Self::triggerActive, Visibility::Private);
    d.field("alphaLerp", &Self::alphaLerp, Visibility::Private);
    d.field("fade", &Self::fade).doc("The picture faded in over the whole screen.");
    d.field("levelNumber", &Self::levelNumber)
        .doc("This level's number in the slide-show menus; levelNumber + 1 is offered next.");
    d.stores(progress::kOfferedLevels);
  }

 private:
  void reached(Collider&) override {
    triggerActive = true;
    nextLevel = levelNumber + 1;
  }

  Sequence waitForMenu() {
    progress::finishLevel(host().store(), levelNumber, nextLevel);
    co_await seconds(Row.wait);
    host().loadScene(loadNewLevel);
  }
};

class EndLevel final : public LevelEndTrigger<EndLevel, kEndLevel> {};
class EndLevel2 final : public LevelEndTrigger<EndLevel2, kEndLevel2> {};
class EndLevelSlow final : public LevelEndTrigger<EndLevelSlow, kEndLevelSlow> {};

// Acts once: repeats before the removal would set the same states.
inline constexpr SwitchRow kEndForest{
    .reach = {.hook = Hook::Stay, .use = Use::Held, .tag = "Player", .once = true},
    .steps = {On("ObjTrigger"), Off("ObjTrigger1"), On("ObjTrigger2"), On("ObjTrigger3"), RemoveSelf}};

class EndForest final : public SwitchVolume<EndForest, kEndForest> {
 public:
  static void declare(Declare<EndForest>& d) {
    SwitchVolume::declare(d);
    d.about(fmt::format("The end of a stretch of a level: when {}, it {}.", reachWords(kEndForest.reach),
                        switchListWords(kEndForest.steps)))
        .example(R"([ { "id": "forestEnd", "position": [0, 1, 10], "collider": { "box": [3, 2, 3], "trigger": true },
    "components": [ { "type": "EndForest", "ObjTrigger": "road", "ObjTrigger1": "forest" } ] },
  { "id": "road", "active": false }, { "id": "forest" } ])");
  }
};

}  // namespace mk
