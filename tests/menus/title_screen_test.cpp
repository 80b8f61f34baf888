// The title screen and the navigation buttons: the creation order that restores time and sound,
// the advertisement around PlayGame, and the outbound links (web addresses only).
#include "menus/title_screen.h"
#include "tests/support/harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

namespace mk {
namespace {

using testing::Harness;
using Lines = std::vector<std::string>;

int requests(Harness& h, const std::string& name) {
  auto it = h.rec().ads.find(name);
  return it == h.rec().ads.end() ? 0 : it->second;
}

// The advertising requests and the volume and time-scale changes of the trace, in order.
Lines calls(const std::string& trace) {
  Lines out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const auto e = nlohmann::json::parse(line);
    if (e["ev"] == "ad") out.push_back(e["request"].get<std::string>());
    else if (e["ev"] == "volume" || e["ev"] == "timeScale")
      out.push_back(fmt::format("{} {}", e["ev"].get<std::string>(), e["value"].dump()));
  }
  return out;
}

constexpr const char* kTitle =
    R"({ "objects": [ { "id": "title", "active": false, "components": [ { "type": "MainMenuCorvel" } ] } ] })";
const nlohmann::json kSettings = {{"adGameId", "1234567"}, {"adTestMode", true}};

TEST(MainMenuCorvel, CreationInitialisesBothAdComponentsThenRestoresSoundAndTime) {
  Harness h(kTitle, {}, {}, kSettings);
  h.world().setVolume(0);  // as a failure screen leaves them
  h.world().setTimeScale(0);
  std::ostringstream trace;
  h.rec().setOutput(&trace);
  h.obj("title").setActive(true);
  EXPECT_EQ(calls(trace.str()), (Lines{"mediation.initialize", "network.initialize", "volume 1.0", "timeScale 1.0"}));
  EXPECT_NE(trace.str().find(R"("gameId":"1234567","testMode":true)"), std::string::npos) << trace.str();

  // A second creation (a return to the title scene) asks both again; the network takes it.
  h.world().loadScene(0);
  h.frames(1);
  h.obj("title").setActive(true);
  EXPECT_EQ(requests(h, "mediation.initialize"), 2);
  EXPECT_EQ(requests(h, "network.initialize"), 2);
}

TEST(MainMenuCorvel, PlayGameShowsTheDefaultPlacementWhenReadyAndLeavesNothingMuted) {
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "ready" : "not ready");
    Harness h(kTitle, {}, {}, kSettings);
    if (ready) h.world().scriptedNetwork().setReady("", true);
    h.obj("title").setActive(true);
    std::ostringstream trace;
    h.rec().setOutput(&trace);
    h.get<MainMenuCorvel>("title").PlayGame();
    Lines want{"volume 0.0", "timeScale 0.0", "network.isReady"};
    if (ready) want.insert(want.end(), {"network.show", "network.OnAdsDidStart"});
    want.insert(want.end(), {"volume 1.0", "timeScale 1.0"});
    EXPECT_EQ(calls(trace.str()), want);
    EXPECT_EQ(h.world().scriptedNetwork().showing(""), ready);
    EXPECT_EQ(h.rec().logLines, Lines{std::string(kPlayGameAdRequest)});
  }
}

TEST(MainMenuCorvel, PauseResumeAndQuit) {
  Harness h(kTitle);
  h.obj("title").setActive(true);
  auto& m = h.get<MainMenuCorvel>("title");
  m.PauseGame();
  EXPECT_EQ(h.world().volume(), 0);
  EXPECT_EQ(h.world().timeScale(), 0);
  m.ResumeGame();
  EXPECT_EQ(h.world().volume(), 1);
  EXPECT_EQ(h.world().timeScale(), 1);
  m.QuitGame();
  EXPECT_TRUE(h.rec().quit);
}

struct LinkCase {
  const char* address;
  bool opened;
};

// Only web pages reach the system browser; anything else is a warning and nothing is opened.
TEST(OutboundLinks, OnlyHttpAndHttpsAddressesAreOpened) {
  const LinkCase cases[] = {
      {"https://example.org/privacy", true},
      {"http://example.org/store", true},
      {"HTTPS://example.org/", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=x", false},
      {"https://", false},
      {"example.org/store", false},
      // No host, or blanks and control characters the browser would read its own way.
      {"http:///etc/passwd", false},
      {"https://exa mple.org/", false},
      {"https://example.org/\nmarket://x", false},
      {"https://@/", false},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.address);
    Harness h(R"({ "objects": [ { "id": "links", "components": [ { "type": "MoreGames" }, { "type": "PrivacyPolicy" } ] } ] })",
              {}, {}, {{"storePageAddress", c.address}, {"privacyPolicyAddress", c.address}});
    h.get<MoreGames>("links").OpenLink();
    h.get<PrivacyPolicy>("links").OpenLink();
    EXPECT_EQ(h.rec().opened, c.opened ? (Lines{c.address, c.address}) : Lines());
    if (!c.opened) {
      ASSERT_EQ(h.rec().logLines.size(), 2u);
      EXPECT_NE(h.rec().logLines[0].find("MoreGames: not opening"), std::string::npos) << h.rec().logLines[0];
      EXPECT_NE(h.rec().logLines[1].find("PrivacyPolicy: not opening"), std::string::npos) << h.rec().logLines[1];
    }
  }
}

TEST(NavigationButtons, NextSlideSwitchesFourObjectsAndTheOthersActAtTheirHooks) {
  Harness h(R"({ "objects": [
      { "id": "next", "components": [ { "type": "NextSlideButton", "slideImage": "s1", "slide2Image": "s2",
                                        "nextSlideLevel": "l2", "oldSlideLevel": "l1" } ] },
      { "id": "s1" }, { "id": "s2", "active": false }, { "id": "l1" }, { "id": "l2", "active": false },
      { "id": "late", "active": false, "components": [ { "type": "JustPlay" }, { "type": "mouseUnlock" },
                                                       { "type": "BackButton", "nextLevel": "scene" } ] } ] })");
  h.get<NextSlideButton>("next").ButtonNextSlide();
  EXPECT_FALSE(h.obj("s1").active());
  EXPECT_TRUE(h.obj("s2").active());
  EXPECT_TRUE(h.obj("l2").active());
  EXPECT_FALSE(h.obj("l1").active());

  h.world().setTimeScale(0);
  h.world().setCursor(false, CursorLock::Locked);
  h.obj("late").setActive(true);
  EXPECT_EQ(h.world().timeScale(), 1);  // JustPlay, at creation
  h.frames(1);
  EXPECT_TRUE(h.world().cursorVisible());  // mouseUnlock, before its first frame
  EXPECT_EQ(h.world().cursorLock(), CursorLock::None);
  h.get<BackButton>("late").BackButtonMenu();  // the one scene again: its objects start over
  h.frames(1);
  EXPECT_TRUE(h.obj("s1").active());
  EXPECT_FALSE(h.obj("s2").active());
}

}  // namespace
}  // namespace mk
