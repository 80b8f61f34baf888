/*
 * Moves the player on from slide and next-level buttons, records the level released, and locks or
 * unlocks level-select buttons by that record. The writers' inherited creation step loads "Level"
 * into one mirror per class; a press then requests the scene load and raises mirror and store
 * through unlock. A level-select button reads only the mirror of ButtonSettings at its first
 * frame, so a ButtonSettings must have been created by then for stored progress to count. A record
 * made by SlideButton reaches that mirror only through the store, at the next creation of a
 * ButtonSettings.
 */
#include "levelflow/unlock.h"

#include "platform/host.h"

namespace mk {

// An empty nextLevel only adds a warning; the record and the picture swap go on regardless.
void SlideButton::ButtonNextLevel() {
  if (nextLevel.empty()) warnEmpty("nextLevel");
  host().loadScene(nextLevel);  // takes effect at the end of the frame; the steps below still run
  // False only when releasedLevel is below the mirror: with the mirror at 3, level 2 leaves the
  // pictures alone, while 3 or 4 swaps them. A store that already holds more keeps its value, yet
  // the result is still true.
  if (!unlock(releasedLevel)) return;
  deactivate(slideImage);
  activate(loadingImage);
}

void SlideButton::declare(Declare<SlideButton>& d) {
  d.about(
       "The next button of a slide screen: ButtonNextLevel (wired from a Button's onClick) loads nextLevel and "
       "records releasedLevel in the stored \"Level\"; when the record is taken, slideImage is hidden and "
       "loadingImage shown.")
      .example(R"([ { "id": "next", "components": [ { "type": "Button", "onClick": [ { "target": "next", "call": "SlideButton.ButtonNextLevel" } ] },
                              { "type": "SlideButton", "releasedLevel": 2, "nextLevel": "level2", "slideImage": "slide", "loadingImage": "loading" } ] },
  { "id": "slide", "components": [ { "type": "Image", "picture": "slide.png" } ] },
  { "id": "loading", "active": false, "components": [ { "type": "Image", "picture": "loading.png" } ] } ])");
  d.classField("releasedLevelStatic", &SlideButton::releasedLevelStatic)
      .doc("The class's copy of the stored \"Level\": loaded at each creation, raised by each unlock.");
  d.field<int>("releasedLevel", &SlideButton::releasedLevel).doc("The level number recorded in \"Level\".");
  d.field<std::string>("nextLevel", &SlideButton::nextLevel)
      .doc("The scene loaded, by name.")
      .skipsIfEmpty("nothing is loaded")
      .namesScene();
  d.field<ObjectRef>("slideImage", &SlideButton::slideImage)
      .doc("Hidden when the record is taken.")
      .emptyMeans("nothing is hidden");
  d.field<ObjectRef>("loadingImage", &SlideButton::loadingImage)
      .doc("Shown when the record is taken.")
      .emptyMeans("nothing is shown");
  d.op("ButtonNextLevel", &SlideButton::ButtonNextLevel)
      .doc("Loads nextLevel and records releasedLevel.")
      .loadsSceneIn("nextLevel")
      .op("ButtonMenu", &SlideButton::ButtonMenu)
      .doc("Loads the level-select scene \"MenuLevel\".")
      .loadsScene(kLevelSelectScene);
  d.stores(progress::kLevel.name);
}

// No later step depends on whether the record was taken, so the result of unlock is dropped here,
// unlike in SlideButton. The record comes after the load request and still runs because the scene
// changes at the end of the frame.
void ButtonSettings::ButtonNextLevel() {
  if (nextLevel.empty()) warnEmpty("nextLevel");
  host().loadScene(nextLevel);
  unlock(releasedLevel);
}

void ButtonSettings::declare(Declare<ButtonSettings>& d) {
  d.about(
       "A plain next-level button: ButtonNextLevel (wired from a Button's onClick) loads nextLevel and records "
       "releasedLevel in the stored \"Level\". Its class-wide copy of \"Level\" is what the level-select "
       "buttons (LevelManagerUnlocked) compare against.")
      .example(R"([ { "id": "next", "components": [ { "type": "Button", "onClick": [ { "target": "next", "call": "ButtonSettings.ButtonNextLevel" } ] },
                              { "type": "ButtonSettings", "releasedLevel": 2, "nextLevel": "level2" } ] } ])");
  d.classField("releasedLevelStatic", &ButtonSettings::releasedLevelStatic)
      .doc("The class's copy of the stored \"Level\": loaded at each creation, raised by each unlock.");
  d.field<int>("releasedLevel", &ButtonSettings::releasedLevel).doc("The level number recorded in \"Level\".");
  d.field<std::string>("nextLevel", &ButtonSettings::nextLevel)
      .doc("The scene loaded, by name.")
      .skipsIfEmpty("nothing is loaded")
      .namesScene();
  d.op("ButtonNextLevel", &ButtonSettings::ButtonNextLevel)
      .doc("Loads nextLevel and records releasedLevel.")
      .loadsSceneIn("nextLevel")
      .op("ButtonMenu", &ButtonSettings::ButtonMenu)
      .doc("Loads the level-select scene \"MenuLevel\".")
      .loadsScene(kLevelSelectScene);
  d.stores(progress::kLevel.name);
}

// Decided once: a later change of the mirror in this scene leaves the buttons as they are.
void LevelManagerUnlocked::onFirstFrame() {
  // With the mirror at 3, buttons of Level 1 to 3 unlock and one of Level 4 locks. The mirror is
  // static, so it outlives a scene change, and it holds its start value 1 until a ButtonSettings
  // is created.
  if (ButtonSettings::releasedLevelStatic >= Level) Levelunlocked();
  else Levellocked();
}

void LevelManagerUnlocked::LevelSelect(std::string scene) {
  // The argument is moved into the field, so the load below has to read LevelString and not scene.
  LevelString = std::move(scene);
  host().loadScene(LevelString);
}

void LevelManagerUnlocked::Levelunlocked() { setButton(true); }
void LevelManagerUnlocked::Levellocked() { setButton(false); }

// The button and the lock picture get opposite states. They are looked up separately: whichever is
// not found is skipped and the other is still switched.
void LevelManagerUnlocked::setButton(bool unlocked) {
  if (auto* b = object().get<Button>()) b->setInteractable(unlocked);
  if (auto* lock = lockImage.get()) lock->setEnabled(!unlocked);
}

void LevelManagerUnlocked::declare(Declare<LevelManagerUnlocked>& d) {
  d.about(
       "A level-select button, on the object of its Button: at its first frame it makes the Button usable and "
       "hides the lock picture when ButtonSettings's copy of \"Level\" has reached Level, else it locks the "
       "button and shows the picture. LevelSelect (wired from the Button's onClick, with the scene's name as "
       "\"arg\") loads the chosen scene.")
      .needs("Button")
      .needsInScene("ButtonSettings", "the unlock value its lock compares against (ButtonSettings's copy of \"Level\")",
                    "it compares against the start value 1, so on a fresh start only a button of Level 1 unlocks, "
                    "whatever was stored")
      .example(R"([ { "id": "level2Button",
    "components": [ { "type": "Button", "onClick": [ { "target": "level2Button", "call": "LevelManagerUnlocked.LevelSelect", "arg": "level2" } ] },
                    { "type": "LevelManagerUnlocked", "Level": 2, "Image": "lock2" } ] },
  { "id": "lock2", "components": [ { "type": "Image", "picture": "lock.png" } ] } ])");
  d.field("Level", &LevelManagerUnlocked::Level).doc("The level the button opens: unlocked once \"Level\" is this or more.");
  // Level data says "Image" while the member is lockImage, so renaming the member leaves existing
  // data valid, but changing this string does not.
  d.field("Image", &LevelManagerUnlocked::lockImage)
      .doc("The lock picture, shown while the level is locked.")
      .emptyMeans("no lock is shown");
  d.privateField("LevelString", &LevelManagerUnlocked::LevelString);
  d.op("LevelSelect", &LevelManagerUnlocked::LevelSelect).doc("Loads the scene named by the argument.").namesScene();
}

}  // namespace mk
