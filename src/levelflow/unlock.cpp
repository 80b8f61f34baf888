#include "levelflow/unlock.h"

#include "platform/host.h"

namespace mk {

void SlideButton::ButtonNextLevel() {
  host().loadScene(nextLevel);  // takes effect at the end of the frame; the steps below still run
  if (!unlock(releasedLevel)) return;
  deactivate(slideImage);
  activate(loadingImage);
}

void SlideButton::declare(Declare<SlideButton>& d) {
  d.classField("releasedLevelStatic", &SlideButton::releasedLevelStatic);
  d.field<int>("releasedLevel", &SlideButton::releasedLevel);
  d.field<std::string>("nextLevel", &SlideButton::nextLevel);
  d.field<ObjectRef>("slideImage", &SlideButton::slideImage);
  d.field<ObjectRef>("loadingImage", &SlideButton::loadingImage);
  d.op("ButtonNextLevel", &SlideButton::ButtonNextLevel).op("ButtonMenu", &SlideButton::ButtonMenu);
  d.stores(progress::kLevel.name);
}

void ButtonSettings::ButtonNextLevel() {
  host().loadScene(nextLevel);
  unlock(releasedLevel);
}

void ButtonSettings::declare(Declare<ButtonSettings>& d) {
  d.classField("releasedLevelStatic", &ButtonSettings::releasedLevelStatic);
  d.field<int>("releasedLevel", &ButtonSettings::releasedLevel);
  d.field<std::string>("nextLevel", &ButtonSettings::nextLevel);
  d.op("ButtonNextLevel", &ButtonSettings::ButtonNextLevel).op("ButtonMenu", &ButtonSettings::ButtonMenu);
  d.stores(progress::kLevel.name);
}

// Decided once: a later change of the mirror in this scene leaves the buttons as they are.
void LevelManagerUnlocked::onFirstFrame() {
  if (ButtonSettings::releasedLevelStatic >= Level)
    Levelunlocked();
  else
    Levellocked();
}

void LevelManagerUnlocked::LevelSelect(std::string scene) {
  LevelString = std::move(scene);
  host().loadScene(LevelString);
}

void LevelManagerUnlocked::Levelunlocked() { setButton(true); }
void LevelManagerUnlocked::Levellocked() { setButton(false); }

void LevelManagerUnlocked::setButton(bool unlocked) {
  if (auto* b = object().get<Button>()) b->setInteractable(unlocked);
  if (auto* lock = lockImage.get()) lock->setEnabled(!unlocked);
}

void LevelManagerUnlocked::declare(Declare<LevelManagerUnlocked>& d) {
  d.field("Level", &LevelManagerUnlocked::Level);
  d.field("Image", &LevelManagerUnlocked::lockImage);
  d.privateField("LevelString", &LevelManagerUnlocked::LevelString);
  d.op("LevelSelect", &LevelManagerUnlocked::LevelSelect);
}

}  // namespace mk
