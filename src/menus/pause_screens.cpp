#include "menus/pause_screens.h"

#include "platform/gui.h"
#include "platform/host.h"

namespace mk {

namespace pause_layout {

Rect returnButton(int w, int h) {
  return {static_cast<float>(w / 20), static_cast<float>(h / 4), static_cast<float>(w / 3), static_cast<float>(h / 4)};
}

Rect mainMenuButton(int w, int h) {
  return {static_cast<float>(w / 1.75), static_cast<float>(h / 4), static_cast<float>(w / 3), static_cast<float>(h / 4)};
}

}  // namespace pause_layout

// ---- PauseMenu ----

// Nothing restores time and sound when a scene is left paused or failed: the level's next start does.
void PauseMenu::onCreate() {
  host().setVolume(1);
  host().setTimeScale(1);
  host().mediation().showInterstitial();
  host().log(LogLevel::Info, kInterstitialRequest);
}

// Two toggles, the second seeing the first's result: both keys in one frame leave the state as it was.
void PauseMenu::onFrame() {
  if (host().keyDown(Key::Escape)) toggle();
  if (host().keyDown(Key::Tab)) toggle();
}

void PauseMenu::toggle() {
  if (isPaused) ResumeGame();
  else PauseGame();
}

// A missing panel or sound object is skipped; the pause itself still happens.
void PauseMenu::PauseGame() {
  isPaused = true;
  activate(pauseMenu);
  host().setTimeScale(0);
  deactivate(LevelSound);
}

void PauseMenu::ResumeGame() {
  isPaused = false;
  activate(LevelSound);
  deactivate(pauseMenu);
  host().setTimeScale(1);
}

void PauseMenu::MainMenu() { host().loadScene(kTitleScene); }

void PauseMenu::replayLevel() { host().loadScene(host().activeSceneIndex()); }

void PauseMenu::declare(Declare<PauseMenu>& d) {
  d.field("pauseMenu", &PauseMenu::pauseMenu)
      .field("isPaused", &PauseMenu::isPaused)
      .field("LevelSound", &PauseMenu::LevelSound)
      .op("PauseGame", &PauseMenu::PauseGame)
      .op("ResumeGame", &PauseMenu::ResumeGame)
      .op("MainMenu", &PauseMenu::MainMenu)
      .op("replayLevel", &PauseMenu::replayLevel);
}

// ---- PauseScript ----

// No toggle: a key pressed while paused keeps the game paused.
void PauseScript::onFrame() {
  if (host().keyDown(Key::Escape)) pauseNow();
  if (host().keyDown(Key::Tab)) pauseNow();
}

void PauseScript::pauseNow() {
  pause = true;
  host().setTimeScale(0);
  host().setCursor(host().cursorVisible(), CursorLock::None);
}

// Both buttons are drawn and tested in the same pass, "Return" first. Neither locks the cursor again.
void PauseScript::onGui() {
  if (!pause) return;
  Gui& g = host().gui();
  const int w = g.width(), h = g.height();
  if (g.button(pause_layout::returnButton(w, h), "Return")) {
    host().setTimeScale(1);
    pause = false;
  }
  if (g.button(pause_layout::mainMenuButton(w, h), "Main Menu")) {
    host().setTimeScale(1);
    host().loadScene(kTitleScene);
  }
}

void PauseScript::declare(Declare<PauseScript>& d) { d.field("pause", &PauseScript::pause); }

// ---- MissionFailedNew ----

// Every frame, so a resume from elsewhere lasts at most until the next frame.
void MissionFailedNew::onFrame() {
  isPaused = true;
  host().setTimeScale(0);
  host().setVolume(0);
  host().log(LogLevel::Info, kShowAds);
}

void MissionFailedNew::replayLevel() { host().loadScene(host().activeSceneIndex()); }

void MissionFailedNew::mainMenu() { host().loadScene(kTitleScene); }

void MissionFailedNew::declare(Declare<MissionFailedNew>& d) {
  d.field("isPaused", &MissionFailedNew::isPaused)
      .op("replayLevel", &MissionFailedNew::replayLevel)
      .op("mainMenu", &MissionFailedNew::mainMenu);
}

}  // namespace mk
