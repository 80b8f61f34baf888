#include "menus/title_screen.h"

#include "platform/address.h"
#include "platform/host.h"

#include <fmt/format.h>

namespace mk {

namespace {

// A build setting may hold any address; the browser is handed only web pages.
void openSetting(Component& c, std::string_view setting) {
  const std::string address = c.host().setting(setting);
  if (!isWebAddress(address)) {
    c.host().log(LogLevel::Warning, fmt::format("{}: not opening '{}' ({}): only http and https addresses are opened",
                                                c.classInfo().name, address, setting));
    return;
  }
  c.host().openAddress(address);
}

}  // namespace

void MainMenuCorvel::onCreate() {
  Host& h = host();
  GooglePlay_ID = h.setting("adGameId");
  testMode = h.setting("adTestMode") == "true";
  h.mediation().initialize();
  h.adNetwork().initialize(GooglePlay_ID, testMode);
  h.setVolume(1);
  h.setTimeScale(1);
}

// The advertisement shows over the game and this returns at once, so nothing stays muted or frozen.
void MainMenuCorvel::PlayGame() {
  host().setVolume(0);
  host().setTimeScale(0);
  host().log(LogLevel::Info, kPlayGameAdRequest);
  ShowAds();
  host().setVolume(1);
  host().setTimeScale(1);
}

void MainMenuCorvel::ShowAds() {
  AdNetwork& network = host().adNetwork();
  if (network.isReady()) network.show();
}

void MainMenuCorvel::PauseGame() {
  host().setVolume(0);
  host().setTimeScale(0);
}

void MainMenuCorvel::ResumeGame() {
  host().setVolume(1);
  host().setTimeScale(1);
}

void MainMenuCorvel::QuitGame() { host().quit(); }

void MainMenuCorvel::declare(Declare<MainMenuCorvel>& d) {
  d.privateField("GooglePlay_ID", &MainMenuCorvel::GooglePlay_ID)
      .privateField("testMode", &MainMenuCorvel::testMode)
      .op("PlayGame", &MainMenuCorvel::PlayGame)
      .op("ShowAds", &MainMenuCorvel::ShowAds)
      .op("PauseGame", &MainMenuCorvel::PauseGame)
      .op("ResumeGame", &MainMenuCorvel::ResumeGame)
      .op("QuitGame", &MainMenuCorvel::QuitGame);
}

void JustPlay::onCreate() { host().setTimeScale(1); }

void BackButton::BackButtonMenu() { host().loadScene(nextLevel); }

void BackButton::declare(Declare<BackButton>& d) {
  d.field("nextLevel", &BackButton::nextLevel).op("BackButtonMenu", &BackButton::BackButtonMenu);
}

void NextSlideButton::ButtonNextSlide() {
  deactivate(slideImage);
  activate(slide2Image);
  activate(nextSlideLevel);
  deactivate(oldSlideLevel);
}

void NextSlideButton::declare(Declare<NextSlideButton>& d) {
  d.field("slideImage", &NextSlideButton::slideImage)
      .field("slide2Image", &NextSlideButton::slide2Image)
      .field("nextSlideLevel", &NextSlideButton::nextSlideLevel)
      .field("oldSlideLevel", &NextSlideButton::oldSlideLevel)
      .op("ButtonNextSlide", &NextSlideButton::ButtonNextSlide);
}

void MoreGames::OpenLink() { openSetting(*this, "storePageAddress"); }
void MoreGames::declare(Declare<MoreGames>& d) { d.op("OpenLink", &MoreGames::OpenLink); }

void PrivacyPolicy::OpenLink() { openSetting(*this, "privacyPolicyAddress"); }
void PrivacyPolicy::declare(Declare<PrivacyPolicy>& d) { d.op("OpenLink", &PrivacyPolicy::OpenLink); }

void mouseUnlock::onFirstFrame() { host().setCursor(true, CursorLock::None); }

}  // namespace mk
