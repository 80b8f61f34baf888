#pragma once
// Pause and failure screens of a level. `PauseMenu` toggles its panel on Escape and on Tab and, at
// each creation (so each load or reload of its level), restores sound and time and asks for an
// interstitial. `PauseScript` pauses on either key and draws its own two buttons. `MissionFailedNew`
// sits on the mission-failed panel and holds the game frozen and silent while the panel is active.
#include "platform/declare.h"

#include <string_view>

namespace mk {

inline constexpr std::string_view kTitleScene = "level0";
inline constexpr std::string_view kInterstitialRequest = "Requesting an interstitial advertisement.";
inline constexpr std::string_view kShowAds = "ShowAds";

class PauseMenu final : public Component {
 public:
  ObjectRef pauseMenu;
  bool isPaused = false;
  ObjectRef LevelSound;

  void onCreate() override;
  void onFrame() override;

  void PauseGame();
  void ResumeGame();
  void MainMenu();
  void replayLevel();

  static void declare(Declare<PauseMenu>& d);

 private:
  void toggle();
};

class PauseScript final : public Component {
 public:
  bool pause = false;

  void onFrame() override;
  void onGui() override;

  static void declare(Declare<PauseScript>& d);

 private:
  void pauseNow();
};

class MissionFailedNew final : public Component {
 public:
  bool isPaused = false;

  void onFrame() override;

  void replayLevel();
  void mainMenu();

  static void declare(Declare<MissionFailedNew>& d);
};

namespace pause_layout {
Rect returnButton(int w, int h);
Rect mainMenuButton(int w, int h);
}  // namespace pause_layout

}  // namespace mk
