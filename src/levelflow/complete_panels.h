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
inline constexpr PanelRow kLevelEndNextMM     {"",     true,   true,   false,         ""};
inline constexpr PanelRow kLevelEndNextMM1    {"1",    false,  false,  true,          "ButtonMenu1"};
inline constexpr PanelRow kLevelEndNextMM2    {"2",    false,  false,  true,          "ButtonMenu2"};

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
    d.template field<bool>("isPaused", &Self::isPaused);
    d.template field<ObjectRef>("LevelSound", &Self::LevelSound);
    d.classField("releasedLevelStatic" + s, &Self::releasedLevelStatic);
    d.template field<int>("releasedLevel" + s, &Self::releasedLevel);
    d.template field<std::string>("nextLevel" + s, &Self::nextLevel);
    d.op("NextMission" + s, &Self::NextMission).op("StartNewLevel" + s, &Self::StartNewLevel);
    if constexpr (Row.replay) d.op("RestartLevel", &Self::RestartLevel);
    d.op("mainMenu", &Self::mainMenu);
    if constexpr (!Row.extraMenu.empty()) d.op(std::string(Row.extraMenu), &Self::mainMenu);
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
