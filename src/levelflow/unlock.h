#pragma once
// Unlock triggers and buttons: they raise "Level" through their class's own mirror and load the next
// scene; the level-select buttons lock or unlock themselves from the mirror of `ButtonSettings`.
//
// | Class                  | Acts on                                   | Tag test | "Use" held | Steps                                                |
// |------------------------|-------------------------------------------|----------|------------|------------------------------------------------------|
// | `EnterUnlockLevel`     | a collider entering                       | none     | no         | "FadeOut" on `animator`, unlock                      |
// | `EndUnlockLevel`       | a collider staying (every physics step)   | "Player" | yes        | "FadeOut" on `animator`, unlock                      |
// | `SlideButton`          | `ButtonNextLevel`                         |          |            | load `nextLevel`, unlock and swap slide for loading  |
// | `ButtonSettings`       | `ButtonNextLevel`                         |          |            | load `nextLevel`, unlock                             |
// | `LevelManagerUnlocked` | its first frame; `LevelSelect`            |          |            | lock or unlock its button; load the chosen scene     |
//
// The triggers load nothing themselves: the fade animation calls `OnFadeComplete` when it is over.
#include "levelflow/progress.h"
#include "platform/animation.h"
#include "platform/declare.h"
#include "platform/switching.h"
#include "platform/ui.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace mk {

inline constexpr std::string_view kLevelSelectScene = "MenuLevel";

inline constexpr Reach kEnterUnlockLevel{.hook = Hook::Enter};

template <class Self, const Reach& Rule>
class UnlockTrigger : public Reachable<LevelWriter<Self, progress::kLevel>> {
 public:
  int releasedLevel = 0;
  std::string nextLevel;
  Ref<Animator> animator;

  UnlockTrigger() : Reachable<LevelWriter<Self, progress::kLevel>>(Rule) {}

  void FadeToLevel() {
    if (!animator.object.isSet()) this->warnEmpty("animator");
    if (auto* a = animator.get()) a->setTrigger("FadeOut");
  }
  void OnFadeComplete() {
    if (nextLevel.empty()) this->warnEmpty("nextLevel");
    this->host().loadScene(nextLevel);
  }
  void ButtonMenu() { this->host().loadScene(kLevelSelectScene); }

  static void declare(Declare<Self>& d) {
    d.about(
        fmt::format("An unlock trigger at the end of a level: when {}, it sets the trigger \"FadeOut\" on animator and records "
                    "releasedLevel in the stored \"Level\" (progress never goes down). It loads nothing itself: give the "
                    "animator an event {{ \"trigger\": \"FadeOut\", \"after\": seconds, \"target\": this object, "
                    "\"call\": \"{}.OnFadeComplete\" }}, which loads nextLevel.",
                    reachWords(Rule), d.name()));
    declareReach(d, Rule);
    d.example(fmt::format(R"([ {{ "id": "wayOut", "position": [0, 1.5, 10], "collider": {{ "box": [2, 2, 2], "trigger": true }},
    "components": [ {{ "type": "{0}", "releasedLevel": 3, "nextLevel": "level3", "animator": "fader" }} ] }},
  {{ "id": "fader", "components": [ {{ "type": "Image", "picture": "black.png", "enabled": false }},
    {{ "type": "Animator", "events": [ {{ "trigger": "FadeOut", "after": 1.0, "target": "wayOut", "call": "{0}.OnFadeComplete" }} ] }} ] }} ])",
                          d.name()));
    d.classField("releasedLevelStatic", &Self::releasedLevelStatic)
        .doc("The class's copy of the stored \"Level\": loaded at each creation, raised by each unlock.");
    d.field("releasedLevel", &Self::releasedLevel)
        .doc("The level number recorded in \"Level\" (only when not below what the class holds).");
    d.field("nextLevel", &Self::nextLevel)
        .doc("The scene loaded by OnFadeComplete, by name.")
        .skipsIfEmpty("OnFadeComplete loads nothing")
        .namesScene();
    d.field("animator", &Self::animator)
        .doc("The fade's animator, whose \"FadeOut\" event calls OnFadeComplete.")
        .skipsIfEmpty("there is no fade, and nothing calls OnFadeComplete");
    d.op("FadeToLevel", &Self::FadeToLevel)
        .doc("Sets \"FadeOut\" on animator.")
        .op("OnFadeComplete", &Self::OnFadeComplete)
        .doc("Loads nextLevel: the fade animation's event calls it.")
        .loadsSceneIn("nextLevel")
        .op("ButtonMenu", &Self::ButtonMenu)
        .doc(fmt::format("Loads the level-select scene \"{}\".", kLevelSelectScene))
        .loadsScene(kLevelSelectScene);
    d.stores(progress::kLevel.name);
  }

 private:
  void reached(Collider&) override {
    FadeToLevel();
    this->unlock(releasedLevel);
  }
};

class EnterUnlockLevel final : public UnlockTrigger<EnterUnlockLevel, kEnterUnlockLevel> {};
class EndUnlockLevel final : public UnlockTrigger<EndUnlockLevel, kPlayerUseHeld> {};

// The next button of a slide screen; the pictures change only when the unlock is recorded.
class SlideButton final : public LevelWriter<SlideButton, progress::kLevel> {
 public:
  int releasedLevel = 0;
  std::string nextLevel;
  ObjectRef slideImage;
  ObjectRef loadingImage;

  void ButtonNextLevel();
  void ButtonMenu() { host().loadScene(kLevelSelectScene); }
  static void declare(Declare<SlideButton>& d);
};

// A plain next-level button. Its mirror is also what the level-select buttons compare against.
class ButtonSettings final : public LevelWriter<ButtonSettings, progress::kLevel> {
 public:
  int releasedLevel = 0;
  std::string nextLevel;

  void ButtonNextLevel();
  void ButtonMenu() { host().loadScene(kLevelSelectScene); }
  static void declare(Declare<ButtonSettings>& d);
};

// One per level-select button: usable from its first frame when `ButtonSettings` has released its level.
class LevelManagerUnlocked final : public Component {
 public:
  int Level = 0;
  Ref<mk::Image> lockImage;  // the level data's `Image`
  std::string LevelString;

  void onFirstFrame() override;
  void LevelSelect(std::string scene);
  static void declare(Declare<LevelManagerUnlocked>& d);

 private:
  void Levelunlocked();
  void Levellocked();
  void setButton(bool unlocked);
};

}  // namespace mk
