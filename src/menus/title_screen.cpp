/*
 * Restores sound and time when the title scene is created, and carries out what the menu buttons
 * call by name. MainMenuCorvel reads the ad settings once, starts the mediation and the ad
 * network, and later asks that network whether an advertisement is ready before showing it. The
 * two link components share openSetting, which looks the address up at each click and checks it
 * before the browser gets it. The declare functions tie the operation names used in a Button's
 * onClick to their methods.
 */
#include "menus/title_screen.h"

#include "platform/address.h"
#include "platform/host.h"

#include <fmt/format.h>

namespace mk {

namespace {

// A build setting may hold any address; the browser is handed only web pages.
void openSetting(Component& c, std::string_view setting) {
  const std::string address = c.host().setting(setting);
  // Anything isWebAddress refuses ends here with a warning that names the component, the address
  // and the setting, so a wrong setting can be traced from the log.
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
  // Only the exact text "true" turns test mode on; "True", "1" or an empty setting leaves it off.
  testMode = h.setting("adTestMode") == "true";
  h.mediation().initialize();
  // Needs both settings above, so they are read first.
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
  // Runs whether or not ShowAds found an advertisement, so the button does not leave the title
  // screen silent or frozen. No scene is loaded here.
  host().setVolume(1);
  host().setTimeScale(1);
}

// Without a ready advertisement nothing happens: no waiting, no retry, no message. PlayGame and a
// button wired to this operation both come through here.
void MainMenuCorvel::ShowAds() {
  AdNetwork& network = host().adNetwork();
  if (network.isReady()) network.show();
}

// Keeps no flag and no earlier values: ResumeGame writes 1 whatever was set before, so a volume of
// 0.5 comes back as 1.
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
  d.restoresTime()
      .about(
          "The title screen's controller, in the title scene \"level0\". At its creation it starts the advertising "
          "components (the game file's settings adGameId and adTestMode) and sets the volume and the time scale to "
          "1, which is what brings a game paused or failed elsewhere back to life. Its operations are for the "
          "screen's buttons.")
      .example(R"([ { "id": "title", "components": [ { "type": "MainMenuCorvel" } ] },
  { "id": "quitButton", "components": [ { "type": "Button", "onClick": [ { "target": "title", "call": "MainMenuCorvel.QuitGame" } ] } ] } ])")
      .privateField("GooglePlay_ID", &MainMenuCorvel::GooglePlay_ID)
      .privateField("testMode", &MainMenuCorvel::testMode)
      .op("PlayGame", &MainMenuCorvel::PlayGame)
      .doc("Requests an advertisement before play (shown when one is ready); sound and time stay on.")
      .op("ShowAds", &MainMenuCorvel::ShowAds)
      .doc("Shows an advertisement when one is ready.")
      .op("PauseGame", &MainMenuCorvel::PauseGame)
      .doc("Sets the volume and the time scale to 0.")
      .op("ResumeGame", &MainMenuCorvel::ResumeGame)
      .doc("Sets the volume and the time scale to 1.")
      .op("QuitGame", &MainMenuCorvel::QuitGame)
      .doc("Quits the game.");
}

// Touches time only: a volume of 0 left by a failure screen stays until another component sets it.
void JustPlay::onCreate() { host().setTimeScale(1); }

void BackButton::BackButtonMenu() {
  if (nextLevel.empty()) warnEmpty("nextLevel");
  host().loadScene(nextLevel);
}

void BackButton::declare(Declare<BackButton>& d) {
  d.about("A back button's target: BackButtonMenu (wired from a Button's onClick) loads the scene nextLevel.")
      .example(R"([ { "id": "back", "components": [ { "type": "Button", "onClick": [ { "target": "back", "call": "BackButton.BackButtonMenu" } ] },
                              { "type": "BackButton", "nextLevel": "level0" } ] } ])")
      .field("nextLevel", &BackButton::nextLevel)
      .doc("The scene loaded, by name.")
      .skipsIfEmpty("the button loads nothing")
      .namesScene()
      .op("BackButtonMenu", &BackButton::BackButtonMenu)
      .doc("Loads nextLevel.")
      .loadsSceneIn("nextLevel");
}

// Moves one way and holds no page number: a second call with the same four references asks for the
// same result, so a further page needs a component with its own references.
void NextSlideButton::ButtonNextSlide() {
  deactivate(slideImage);
  activate(slide2Image);
  activate(nextSlideLevel);
  deactivate(oldSlideLevel);
}

void NextSlideButton::declare(Declare<NextSlideButton>& d) {
  d.about(
       "Turns a hand-built slide screen one page on: ButtonNextSlide (wired from a Button's onClick) hides "
       "slideImage and oldSlideLevel and shows slide2Image and nextSlideLevel.")
      .example(R"([ { "id": "nextSlide", "components": [ { "type": "Button", "onClick": [ { "target": "nextSlide", "call": "NextSlideButton.ButtonNextSlide" } ] },
                                   { "type": "NextSlideButton", "slideImage": "page1", "slide2Image": "page2" } ] },
  { "id": "page1", "components": [ { "type": "Image", "picture": "page1.png" } ] },
  { "id": "page2", "active": false, "components": [ { "type": "Image", "picture": "page2.png" } ] } ])")
      .field("slideImage", &NextSlideButton::slideImage)
      .doc("The page shown now: hidden.")
      .skipsIfEmpty("nothing is hidden")
      .field("slide2Image", &NextSlideButton::slide2Image)
      .doc("The next page: shown.")
      .skipsIfEmpty("nothing is shown")
      .field("nextSlideLevel", &NextSlideButton::nextSlideLevel)
      .doc("Shown with the next page (its buttons, say).")
      .emptyMeans("nothing more is shown")
      .field("oldSlideLevel", &NextSlideButton::oldSlideLevel)
      .doc("Hidden with the page.")
      .emptyMeans("nothing more is hidden")
      .op("ButtonNextSlide", &NextSlideButton::ButtonNextSlide)
      .doc("Turns to the next page.");
}

// Passes itself so that openSetting can reach the host and put this component's class name in the
// warning.
void MoreGames::OpenLink() { openSetting(*this, "storePageAddress"); }
void MoreGames::declare(Declare<MoreGames>& d) {
  d.about(
       "The more-games button's target: OpenLink opens the game file's setting storePageAddress in the browser "
       "(only an http or https address; anything else is logged and not opened).")
      .op("OpenLink", &MoreGames::OpenLink)
      .doc("Opens the store page.");
}

void PrivacyPolicy::OpenLink() { openSetting(*this, "privacyPolicyAddress"); }
void PrivacyPolicy::declare(Declare<PrivacyPolicy>& d) {
  d.about(
       "The privacy-policy button's target: OpenLink opens the game file's setting privacyPolicyAddress in the "
       "browser (only an http or https address; anything else is logged and not opened).")
      .op("OpenLink", &PrivacyPolicy::OpenLink)
      .doc("Opens the privacy policy.");
}

// Acts at the first frame only, so a lock set later by another component is not undone here.
void mouseUnlock::onFirstFrame() { host().setCursor(true, CursorLock::None); }

}  // namespace mk
