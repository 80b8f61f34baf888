// The consent dialog: when it is shown and what its closing does. A run that ends with it open is
// played by scenarios/ads.json.
#include "ads/policy_menu.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace mk {
namespace {

using testing::Harness;
using Lines = std::vector<std::string>;

constexpr const char* kScene =
    R"({ "name": "title", "objects": [ { "id": "policy", "components": [ { "type": "PolicyMenu" } ] } ] })";
const nlohmann::json kSettings = {{"termsAddress", "https://example.org/terms"},
                                  {"privacyPolicyAddress", "https://example.org/privacy"}};

// A request never made has no entry in the map and counts as 0; find keeps the lookup from adding
// one.
int requests(Harness& h, const std::string& name) {
  auto it = h.rec().ads.find(name);
  return it == h.rec().ads.end() ? 0 : it->second;
}

// No value gives an empty store, which is a different case from a stored 0.
std::map<std::string, int> storedPolicy(std::optional<int> v) {
  if (!v) return {};
  return {{"policy", *v}};
}

struct StoredCase {
  const char* name;
  std::optional<int> stored;
  bool dialog;
};

class PolicyStored : public ::testing::TestWithParam<StoredCase> {};

// Each case starts from a stored value, lets the first frame decide, then accepts. Both branches
// must end with 1 in the store: it was there already, or accepting wrote it.
TEST_P(PolicyStored, OnlyAStoredOneKeepsTheDialogAwayAndAcceptingStoresOne) {
  const StoredCase& c = GetParam();
  Harness h(kScene, {}, storedPolicy(c.stored), kSettings);
  EXPECT_EQ(requests(h, "consent.show"), 0);  // read before the first frame, not at creation
  h.frames(1);
  ScriptedConsent& dialogs = h.world().scriptedConsent();
  ASSERT_EQ(dialogs.openDialogs(), c.dialog ? 1u : 0u);
  // Ten more frames with the dialog open would expose a request repeated every frame.
  h.frames(10);
  EXPECT_EQ(requests(h, "consent.show"), c.dialog ? 1 : 0);  // asked once
  // With no dialog open there is nothing to accept, and the call returns false.
  EXPECT_EQ(dialogs.acceptConsent(), c.dialog);
  h.frames(1);
  if (c.dialog) {
    EXPECT_EQ(h.rec().logLines, Lines{std::string(kPrivacyAccepted)});
    EXPECT_EQ(requests(h, "mediation.setUserConsent"), 1);
  } else {
    EXPECT_TRUE(h.rec().logLines.empty());
    EXPECT_EQ(requests(h, "mediation.setUserConsent"), 0);
  }
  // The fallback of -1 makes a missing key fail the test.
  EXPECT_EQ(h.store().getInt("policy", -1), 1);
}

// Two and MinusOne show that the test is for exactly 1, not for any value other than zero.
const StoredCase kStored[] = {
    {"Absent", std::nullopt, true}, {"Zero", 0, true}, {"One", 1, false}, {"Two", 2, true}, {"MinusOne", -1, true},
};
INSTANTIATE_TEST_SUITE_P(Values, PolicyStored, ::testing::ValuesIn(kStored),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PolicyMenu, TheDialogCarriesTheGamesTwoAddresses) {
  Harness h(kScene, {}, {}, kSettings);
  std::stringstream trace;
  // Attached before the first frame, because that frame makes the request.
  h.rec().setOutput(&trace);
  h.frames(1);
  std::vector<nlohmann::json> shown;
  // Each trace line is a JSON object of its own; one without a "request" reads as empty and is
  // passed over.
  for (std::string line; std::getline(trace, line);)
    if (auto e = nlohmann::json::parse(line); e.value("request", "") == "consent.show") shown.push_back(e);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["terms"], "https://example.org/terms");
  EXPECT_EQ(shown[0]["privacy"], "https://example.org/privacy");
}

// The player's answer counts even when the scene was left with the dialog still open.
TEST(PolicyMenu, AcceptingAfterTheSceneWasLeftStillStoresTheAnswer) {
  auto h = Harness::fromGame("games/demo/game.json", "ads");
  h->frames(1);
  h->world().loadScene("intro");
  h->frames(1);
  // Proves that the dialog's object went with its scene, so the answer below arrives without it.
  ASSERT_EQ(h->find("consent"), nullptr);
  ASSERT_TRUE(h->world().scriptedConsent().acceptConsent());
  h->frames(1);
  // The fallback of 0 cannot pass for a stored acceptance.
  EXPECT_EQ(h->store().getInt("policy", 0), 1);
  EXPECT_EQ(requests(*h, "mediation.setUserConsent"), 1);
}

}  // namespace
}  // namespace mk
