#pragma once
// The title screen and the small navigation components that the menu scenes' UI buttons invoke.
// `MainMenuCorvel`'s creation is what restores sound and time when a pause or failure screen returns
// to the title scene.
#include "platform/declare.h"

#include <string>
#include <string_view>

namespace mk {

inline constexpr std::string_view kPlayGameAdRequest = "Requesting an advertisement before play.";

class MainMenuCorvel final : public Component {
 public:
  void onCreate() override;

  void PlayGame();
  void ShowAds();
  void PauseGame();
  void ResumeGame();
  void QuitGame();

  static void declare(Declare<MainMenuCorvel>& d);

 private:
  // Not configurable: the ad network's game identifier and test mode are build settings, read at creation.
  std::string GooglePlay_ID;
  bool testMode = false;
};

class JustPlay final : public Component {
 public:
  void onCreate() override;
  static void declare(Declare<JustPlay>& d) {
    d.restoresTime().about(
        "Sets the time scale to 1 at its creation: put it in a scene that must run even when it was reached from "
        "a paused one.");
  }
};

class BackButton final : public Component {
 public:
  std::string nextLevel;
  void BackButtonMenu();
  static void declare(Declare<BackButton>& d);
};

class NextSlideButton final : public Component {
 public:
  ObjectRef slideImage, slide2Image, nextSlideLevel, oldSlideLevel;
  void ButtonNextSlide();
  static void declare(Declare<NextSlideButton>& d);
};

// Outbound links: the address is a build setting, opened only when it is an http or https address.
class MoreGames final : public Component {
 public:
  void OpenLink();
  static void declare(Declare<MoreGames>& d);
};

class PrivacyPolicy final : public Component {
 public:
  void OpenLink();
  static void declare(Declare<PrivacyPolicy>& d);
};

class mouseUnlock final : public Component {
 public:
  void onFirstFrame() override;
  static void declare(Declare<mouseUnlock>& d) {
    d.about("Frees the mouse cursor at its first frame (shown, not locked): for menu scenes reached from a level.");
  }
};

}  // namespace mk
