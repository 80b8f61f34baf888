#pragma once
// Level-complete panels: while shown, every frame freezes the game (time scale 0), switches the level
// sound off and records the released level in the panel's key; its buttons lead on, back or home.
// Each class has the same fields, named with its suffix (`releasedLevel1`, `nextLevel1`, ...).
//
// | Class             | Suffix | Key         | Mirror start | Record sets volume 1 | Replay         | Next mission restores time and sound | Extra main-menu op |
// |-------------------|--------|-------------|--------------|----------------------|----------------|--------------------------------------|--------------------|
// | `LevelEndNextMM`  |        | "Level"     | 1            | yes                  | `RestartLevel` | no (`StartNewLevel` only loads)      |                    |
// | `LevelEndNextMM1` | 1      | "LevelNew"  | 11           | no                   |                | yes (`StartNewLevel1`)               | `ButtonMenu1`      |
// | `LevelEndNextMM2` | 2      | "LevelNew2" | 21           | no                   |                | yes (`StartNewLevel2`)               | `ButtonMenu2`      |
#include "levelflow/progress.h"
#include "platform/declare.h"

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace mk {

inline constexpr std::string_view kTitleScene = "level0";

struct PanelRow {
  std::string_view suffix;
  bool recordSetsVolume;
  bool replay;
  bool nextRestores;
  std::string_view extraMenu;  // a second name of mainMenu, or empty
};

//                                             suffix  volume  replay  next restores  extra menu op
inline constexpr PanelRow kLevelEndNextMM{"", true, true, false, ""};
inline constexpr PanelRow kLevelEndNextMM1{"1", false, false, true, "ButtonMenu1"};
inline constexpr PanelRow kLevelEndNextMM2{"2", false, false, true, "ButtonMenu2"};

template <class Self, const progress::UnlockKey& Key, const PanelRow& Row>
class CompletePanel : public LevelWriter<Self, Key> {
 public:
  bool isPaused = false;
  ObjectRef LevelSound;
  int releasedLevel = 0;
  std::string nextLevel;

  void onFrame() override {
    isPaused = true;
    this->host().setTimeScale(0);
    this->deactivate(LevelSound);
    NextMission();
  }

  // The record operation: the key is rewritten on every frame while the panel is shown.
  void NextMission() {
    if constexpr (Row.recordSetsVolume) this->host().setVolume(1);
    this->unlock(releasedLevel);
  }
  void StartNewLevel() {
    if constexpr (Row.nextRestores) resume();
    if (nextLevel.empty()) this->warnEmpty("nextLevel" + std::string(Row.suffix));
    this->host().loadScene(nextLevel);
  }
  void RestartLevel() {
    resume();
    this->host().loadScene(this->host().activeSceneIndex());
  }
  void mainMenu() {
    resume();
    this->host().loadScene(kTitleScene);
  }

  static void declare(Declare<Self>& d) {
    const std::string s(Row.suffix);
    d.about(fmt::format(
        "A level-complete panel (an object the level activates when the level is won). Every frame while it is "
        "active it freezes the game (time scale 0), deactivates LevelSound and records releasedLevel{0} in the "
        "stored \"{1}\"{2}. Its buttons lead on: StartNewLevel{0} loads nextLevel{0}{3}, mainMenu goes to the title "
        "scene \"{4}\"{5}, restoring time and sound.",
        s, Key.name, Row.recordSetsVolume ? " (and sets the volume to 1)" : "",
        Row.nextRestores ? " with time and sound restored" : " (time stays frozen: the next scene's pause controller restores it)",
        kTitleScene, Row.replay ? "; RestartLevel replays this scene" : ""));
    d.example(fmt::format(R"([ {{ "id": "completePanel", "active": false,
    "components": [ {{ "type": "{0}", "LevelSound": "music", "releasedLevel{1}": 2, "nextLevel{1}": "level2" }} ],
    "children": [ {{ "id": "nextButton", "components": [ {{ "type": "Button",
                    "onClick": [ {{ "target": "completePanel", "call": "{0}.StartNewLevel{1}" }} ] }} ] }} ] }},
  {{ "id": "music", "components": [ {{ "type": "AudioSource", "clip": "theme.wav" }} ] }} ])",
                          d.name(), s));
    d.field("isPaused", &Self::isPaused).doc("Set while the panel is shown.");
    d.field("LevelSound", &Self::LevelSound)
        .doc("The level's music object: deactivated while the panel is shown, activated again on leaving.")
        .emptyMeans("no music is switched");
    d.classField("releasedLevelStatic" + s, &Self::releasedLevelStatic)
        .doc(fmt::format("The class's copy of the stored \"{}\" (starts at {}).", Key.name, Key.start));
    d.field("releasedLevel" + s, &Self::releasedLevel)
        .doc(fmt::format("The level number recorded in \"{}\" every frame while shown.", Key.name));
    d.field("nextLevel" + s, &Self::nextLevel)
        .doc("The scene StartNewLevel" + s + " loads, by name.")
        .skipsIfEmpty("the next-level button loads nothing")
        .namesScene();
    d.op("NextMission" + s, &Self::NextMission)
        .doc(fmt::format("Records releasedLevel{} (what every frame of the panel does).", s))
        .op("StartNewLevel" + s, &Self::StartNewLevel)
        .doc("Loads nextLevel" + s + (Row.nextRestores ? ", restoring time and sound." : "."))
        .loadsSceneIn("nextLevel" + s);
    // The panel froze time; only the rows that restore it let the next scene run on its own.
    if constexpr (!Row.nextRestores) d.keepsTimeStopped();
    if constexpr (Row.replay)
      d.op("RestartLevel", &Self::RestartLevel).doc("Restores time and sound and reloads this scene.").reloadsScene();
    d.op("mainMenu", &Self::mainMenu).doc(fmt::format("Restores time and sound and loads \"{}\".", kTitleScene)).loadsScene(kTitleScene);
    if constexpr (!Row.extraMenu.empty())
      d.op(std::string(Row.extraMenu), &Self::mainMenu).doc("The same as mainMenu.").loadsScene(kTitleScene);
    d.stores(Key.name);
  }

 private:
  void resume() {
    this->host().setTimeScale(1);
    this->activate(LevelSound);
  }
};

class LevelEndNextMM final : public CompletePanel<LevelEndNextMM, progress::kLevel, kLevelEndNextMM> {};
class LevelEndNextMM1 final : public CompletePanel<LevelEndNextMM1, progress::kLevelNew, kLevelEndNextMM1> {};
class LevelEndNextMM2 final : public CompletePanel<LevelEndNextMM2, progress::kLevelNew2, kLevelEndNextMM2> {};

}  // namespace mk
