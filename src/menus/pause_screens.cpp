/*
 * Stops and restarts a level through the host's time scale, volume and cursor, from components
 * that each keep a flag of their own. Keys are polled in onFrame, which has to keep running at
 * time scale 0, or no key could resume. Time scale and volume belong to the host, not to a
 * component, so a screen that leaves with time stopped relies on an onCreate in the next scene to
 * set them to 1. The declare functions publish fields and operations by name, for scene data and
 * panel buttons.
 */
#include "menus/pause_screens.h"

#include "platform/gui.h"
#include "platform/host.h"

namespace mk {

namespace pause_layout {

// Integer divisions drop the fraction before the cast: at 1000 by 600 this gives x 50, y 150,
// width 333 and height 150.
Rect returnButton(int w, int h) {
  return {static_cast<float>(w / 20), static_cast<float>(h / 4), static_cast<float>(w / 3), static_cast<float>(h / 4)};
}

// Only x divides by a real number: at 1000 by 600 it is about 571.4, with width 333, so the button
// ends near 904 and stays clear of the Return button, which ends at 383.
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

// Keys and the panel's buttons share isPaused, since PauseGame and ResumeGame both write it: after
// a resume by button, the next key press pauses again instead of resuming twice.
void PauseMenu::toggle() {
  if (isPaused) ResumeGame();
  else PauseGame();
}

// A missing panel or sound object is skipped (the author hears of an empty one once); the pause
// itself still happens.
void PauseMenu::PauseGame() {
  if (!pauseMenu.isSet()) warnEmpty("pauseMenu");
  if (!LevelSound.isSet()) warnEmpty("LevelSound");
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

// Leaves the time scale at 0 and isPaused as it is; MainMenuCorvel's onCreate in the title scene
// sets the scale back to 1.
void PauseMenu::MainMenu() { host().loadScene(kTitleScene); }

// Goes by index, so the button needs no scene name of its own; the reloaded level's PauseMenu
// starts with onCreate, which sets time running again.
void PauseMenu::replayLevel() { host().loadScene(host().activeSceneIndex()); }

void PauseMenu::declare(Declare<PauseMenu>& d) {
  d.restoresTime()
      .about(
          "A level's pause controller, one per level. At each creation (each load or reload of the level) it sets "
          "the volume and the time scale to 1 and requests an interstitial advertisement. Escape or Tab pauses "
          "(shows pauseMenu, time scale 0, LevelSound off) and resumes; its operations serve the pause panel's "
          "buttons.")
      .example(R"([ { "id": "pauseController", "components": [ { "type": "PauseMenu", "pauseMenu": "pausePanel", "LevelSound": "music" } ] },
  { "id": "music", "components": [ { "type": "AudioSource", "clip": "theme.wav" } ] },
  { "id": "pausePanel", "active": false, "children": [
      { "id": "resumeButton", "components": [ { "type": "Button", "onClick": [ { "target": "pauseController", "call": "PauseMenu.ResumeGame" } ] } ] } ] } ])")
      .field("pauseMenu", &PauseMenu::pauseMenu)
      .doc("The pause panel (starts inactive): shown while paused.")
      .skipsIfEmpty("pausing shows nothing")
      .field("isPaused", &PauseMenu::isPaused)
      .doc("Whether the game is paused.")
      .field("LevelSound", &PauseMenu::LevelSound)
      .doc("The level's music object: off while paused.")
      .skipsIfEmpty("the music plays on while paused")
      .op("PauseGame", &PauseMenu::PauseGame)
      .doc("Pauses: shows pauseMenu, time scale 0, LevelSound off.")
      .op("ResumeGame", &PauseMenu::ResumeGame)
      .doc("Resumes: LevelSound on, pauseMenu hidden, time scale 1.")
      .op("MainMenu", &PauseMenu::MainMenu)
      .doc("Loads the title scene \"level0\" (its controller restores time and sound).")
      .loadsScene(kTitleScene)
      .keepsTimeStopped()
      .op("replayLevel", &PauseMenu::replayLevel)
      .doc("Reloads this scene by its build index.")
      .reloadsScene()
      .keepsTimeStopped();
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
  // Passes the current visibility back unchanged: only the lock is released.
  host().setCursor(host().cursorVisible(), CursorLock::None);
}

// Both buttons are drawn and tested in the same pass, "Return" first. Neither locks the cursor again.
void PauseScript::onGui() {
  if (!pause) return;
  Gui& g = host().gui();
  const int w = g.width(), h = g.height();
  if (g.button(pause_layout::returnButton(w, h), "Return")) {
    host().setTimeScale(1);
    // The guard at the top skips drawing from the next pass on; this pass still goes on to the
    // second button.
    pause = false;
  }
  if (g.button(pause_layout::mainMenuButton(w, h), "Main Menu")) {
    // Time is restored before the load here, unlike in PauseMenu::MainMenu, so the title scene is
    // entered with time running. pause stays true, so the buttons keep being drawn until this
    // component goes.
    host().setTimeScale(1);
    host().loadScene(kTitleScene);
  }
}

void PauseScript::declare(Declare<PauseScript>& d) {
  d.about(
       "A pause screen drawn in the GUI pass: Escape or Tab pauses (time scale 0, the cursor freed); while paused "
       "it draws the buttons \"Return\" (resumes) and \"Main Menu\" (loads \"level0\").")
      .field("pause", &PauseScript::pause)
      .doc("Whether the game is paused and the buttons drawn.");
}

// ---- MissionFailedNew ----

// Every frame, so a resume from elsewhere lasts at most until the next frame.
void MissionFailedNew::onFrame() {
  isPaused = true;
  host().setTimeScale(0);
  host().setVolume(0);
  host().log(LogLevel::Info, kShowAds);
}

// Writes no time or volume: onFrame would put both back to 0 in the next frame while the panel is
// still active.
void MissionFailedNew::replayLevel() { host().loadScene(host().activeSceneIndex()); }

void MissionFailedNew::mainMenu() { host().loadScene(kTitleScene); }

void MissionFailedNew::declare(Declare<MissionFailedNew>& d) {
  d.about(
       "On the mission-failed panel (an object that starts inactive and that a time-out activates): every frame "
       "while it is active it holds the game frozen (time scale 0) and silent (volume 0). Its operations serve "
       "the panel's buttons; the next level's pause controller or the title screen restores time and sound.")
      .example(R"([ { "id": "failedPanel", "active": false, "components": [ { "type": "MissionFailedNew" } ],
    "children": [ { "id": "retryButton", "components": [ { "type": "Button", "onClick": [ { "target": "failedPanel", "call": "MissionFailedNew.replayLevel" } ] } ] } ] } ])")
      .field("isPaused", &MissionFailedNew::isPaused)
      .doc("Set while the panel is shown.")
      .op("replayLevel", &MissionFailedNew::replayLevel)
      .doc("Reloads this scene by its build index.")
      .reloadsScene()
      .keepsTimeStopped()
      .op("mainMenu", &MissionFailedNew::mainMenu)
      .doc("Loads the title scene \"level0\".")
      .loadsScene(kTitleScene)
      .keepsTimeStopped();
}

}  // namespace mk
