// The scripted outside components: what the scenario makes available, what reaches the listeners,
// and the record of every request.
#include "host/io/scripted_ads.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

// Collects, in order, the name and details of each request a scripted component reports. The
// recorder it hands out points back at this object, so a Requests has to stay in place and outlive
// the component that holds the recorder; the tests get this by declaring it first.
struct Requests {
  std::vector<std::pair<std::string, nlohmann::json>> seen;
  AdRecorder recorder() {
    return [this](std::string r, nlohmann::json d) { seen.emplace_back(std::move(r), std::move(d)); };
  }
  // Names alone, in order of arrival, so a test can check a whole sequence without spelling out
  // the details of each entry.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& [n, d] : seen) out.push_back(n);
    return out;
  }
  // Needs at least one recorded request, since back() on an empty vector is undefined. The
  // reference points into the vector and may dangle once another request is recorded, so compare
  // it at once.
  const nlohmann::json& last() const { return seen.back().second; }
};
using Names = std::vector<std::string>;

TEST(ScriptedMediation, InitialisesOnceShowsWhatIsAvailableAndKeepsTheConsent) {
  Requests req;
  // Declared outside the inner block so that it outlives the first mediation and can be handed to
  // the second.
  MemoryConsent kept;
  {
    ScriptedMediation m(req.recorder(), kept);
    m.initialize();
    // The consent is null, not false, as long as no decision has been stored.
    EXPECT_EQ(req.last(), (nlohmann::json{{"first", true}, {"consent", nullptr}}));
    m.initialize();
    EXPECT_EQ(req.last()["first"], false);
    int completed = 0;
    m.showInterstitial([&] { ++completed; });
    EXPECT_EQ(completed, 0);  // nothing to show: nothing happens
    m.setInterstitialAvailable(true);
    m.showInterstitial([&] { ++completed; });
    // Shown without a callback: the shown count rises to 2 while completed stays at 1.
    m.showInterstitial();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(m.interstitialsShown(), 2);
    m.setUserConsent(true);
  }
  // A restart: a new instance over the same keeper starts its sources with the stored consent.
  ScriptedMediation again(req.recorder(), kept);
  again.initialize();
  EXPECT_EQ(req.last()["consent"], true);
  // Three showInterstitial entries against two interstitials shown: the call made while nothing
  // was available is recorded too.
  EXPECT_EQ(req.names(),
            (Names{"mediation.initialize", "mediation.initialize", "mediation.showInterstitial", "mediation.showInterstitial",
                   "mediation.showInterstitial", "mediation.setUserConsent", "mediation.initialize"}));
}

// Records what reaches it; may remove itself when a show finishes.
struct Listener final : AdListener {
  // Has to be set before leaveOnFinish is turned on, as OnAdsDidFinish then calls through it.
  AdNetwork* network = nullptr;
  bool leaveOnFinish = false;
  std::vector<std::string> got;
  void OnAdsReady(std::string p) override { got.push_back("ready " + p); }
  void OnAdsDidError(std::string m) override { got.push_back("error " + m); }
  void OnAdsDidStart(std::string p) override { got.push_back("start " + p); }
  void OnAdsDidFinish(std::string p, ShowResult r) override {
    // The result is logged as its enum number; the expectations below rely on Failed being 0 and
    // Skipped being 1.
    got.push_back("finish " + p + " " + std::to_string(static_cast<int>(r)));
    // This changes the listener list while the network is still delivering the outcome, so
    // delivery must cope with a listener that leaves from inside its own callback.
    if (leaveOnFinish) network->removeListener(this);
  }
};

TEST(ScriptedNetwork, ReadinessPerPlacementAndOutcomesThroughTheListeners) {
  Requests req;
  ScriptedNetwork n(req.recorder());
  Listener a, b;
  a.network = b.network = &n;
  n.addListener(&a);
  // A second registration would double each line in a.got, which the comparison with `both` would
  // catch.
  n.addListener(&a);  // once only
  n.addListener(&b);
  n.initialize("0000000", false);
  n.initialize("0000000", false);  // harmless again
  EXPECT_FALSE(n.isReady("rewardedVideo"));
  EXPECT_FALSE(n.isReady());
  n.setReady("rewardedVideo", true);
  EXPECT_TRUE(n.isReady("rewardedVideo"));
  EXPECT_FALSE(n.isReady());  // the default placement is its own
  n.show();                   // not ready: nothing shown
  // finish() returns false when no ad is showing on that placement, which proves that the show()
  // above opened nothing.
  EXPECT_FALSE(n.finish("", ShowResult::Finished));
  n.show("rewardedVideo");
  EXPECT_TRUE(n.showing("rewardedVideo"));
  a.leaveOnFinish = true;
  // `a` leaves during this call, yet `b`, registered after it, must still hear of the same
  // outcome.
  EXPECT_TRUE(n.finish("rewardedVideo", ShowResult::Failed));
  EXPECT_FALSE(n.finish("rewardedVideo", ShowResult::Failed));  // delivered once
  const std::vector<std::string> both{"ready rewardedVideo", "start rewardedVideo", "finish rewardedVideo 0"};
  EXPECT_EQ(a.got, both);
  EXPECT_EQ(b.got, both);
  // `a` removed itself: later outcomes reach only `b`.
  n.setReady("", true);
  n.show();
  n.finish("", ShowResult::Skipped);
  // Still the three lines from before: ready, start and finish of the first ad.
  EXPECT_EQ(a.got.size(), 3u);
  // Two spaces, because the default placement's name is empty: "finish " + "" + " " + "1".
  EXPECT_EQ(b.got.back(), "finish  1");
  EXPECT_EQ(n.listenerCount(), 1u);
}

// Readiness comes after initialisation: what the scenario made ready earlier waits for the first call.
TEST(ScriptedNetwork, NothingIsReadyBeforeTheFirstInitialisation) {
  Requests req;
  ScriptedNetwork n(req.recorder());
  Listener l;
  n.addListener(&l);
  n.setReady("rewardedVideo", true);
  EXPECT_FALSE(n.isReady("rewardedVideo"));
  // Asking too early is not queued: no ad opens now, and none starts once the network is
  // initialised.
  n.show("rewardedVideo");
  EXPECT_FALSE(n.showing("rewardedVideo"));
  EXPECT_TRUE(l.got.empty());
  // The readiness set above is announced during this call, which is where the listener's single
  // "ready" line comes from.
  n.initialize("0000000", false);
  EXPECT_TRUE(n.isReady("rewardedVideo"));
  n.initialize("0000000", false);  // told once
  EXPECT_EQ(l.got, (std::vector<std::string>{"ready rewardedVideo"}));
}

TEST(ScriptedNetwork, EveryRequestIsRecorded) {
  Requests req;
  ScriptedNetwork n(req.recorder());
  Listener l;
  n.addListener(&l);
  n.initialize("1234", true);
  EXPECT_EQ(req.last(), (nlohmann::json{{"gameId", "1234"}, {"testMode", true}, {"first", true}}));
  n.setReady("rewardedVideo", true);
  // The return value is dropped on purpose; the call is made for its record, which holds the
  // answer given.
  n.isReady("rewardedVideo");
  EXPECT_EQ(req.last(), (nlohmann::json{{"placement", "rewardedVideo"}, {"ready", true}}));
  n.show("rewardedVideo");
  n.finish("rewardedVideo", ShowResult::Finished);
  EXPECT_EQ(req.last()["result"], "finished");
  n.removeListener(&l);
  // The record mixes calls made to the network with events it sends out. setReady and finish have
  // no entries of their own: they appear as OnAdsReady and OnAdsDidFinish.
  EXPECT_EQ(req.names(), (Names{"network.addListener", "network.initialize", "network.OnAdsReady", "network.isReady",
                                "network.show", "network.OnAdsDidStart", "network.OnAdsDidFinish", "network.removeListener"}));
}

TEST(ScriptedConsent, ShowsWithBothLinksAndCallsTheClosedCallbackOnceOnAcceptance) {
  Requests req;
  ScriptedConsent c(req.recorder());
  // A refused acceptance returns false and leaves no record, as the three names at the end show.
  EXPECT_FALSE(c.acceptConsent());  // nothing open
  auto dialog = c.create();
  // Comparing addresses proves that both setters return the dialog itself and not a copy, so
  // chained calls all configure the object that is shown.
  EXPECT_EQ(&dialog->setTermsOfServiceLink("https://example.org/terms").setPrivacyPolicyLink("https://example.org/privacy"),
            dialog.get());
  int closed = 0;
  c.show(dialog, [&] { ++closed; });
  EXPECT_EQ(req.last(), (nlohmann::json{{"terms", "https://example.org/terms"}, {"privacy", "https://example.org/privacy"}}));
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(c.acceptConsent());
  // The first acceptance closed the dialog, so a second finds nothing open and must not run the
  // callback again.
  EXPECT_FALSE(c.acceptConsent());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(req.names(), (Names{"consent.create", "consent.show", "consent.closed"}));
}

}  // namespace
}  // namespace mk
