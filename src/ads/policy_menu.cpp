#include "ads/policy_menu.h"

#include "platform/host.h"

namespace mk {

namespace {

// The dialog's closed callback. Closing is its only answer, taken as acceptance.
void onMenuClosed(Host& host, std::string_view key) {
  host.mediation().setUserConsent(true);
  host.log(LogLevel::Info, kPrivacyAccepted);
  progress::acceptPolicy(host.store(), key);
}

}  // namespace

void PolicyMenu::onFirstFrame() {
  Host& h = host();
  if (progress::policyAccepted(h.store(), policyKey)) return;
  ConsentDialogs& dialogs = h.consentDialogs();
  auto dialog = dialogs.create();
  dialog->setTermsOfServiceLink(h.setting("termsAddress")).setPrivacyPolicyLink(h.setting("privacyPolicyAddress"));
  // The dialog outlives the scene; the player's answer still counts when the scene has been left
  // before it closes, so the callback holds the host and the key, not this component.
  dialogs.show(std::move(dialog), [host = &h, key = policyKey] { onMenuClosed(*host, key); });
}

void PolicyMenu::declare(Declare<PolicyMenu>& d) {
  d.about(
       "The privacy-consent dialog: at its first frame, unless the stored \"policy\" is 1, it opens the consent "
       "dialog with the game file's settings termsAddress and privacyPolicyAddress as its links. Closing it hands "
       "the consent to the ad mediation layer and stores \"policy\" = 1, so it is not shown again.")
      .privateField("policyKey", &PolicyMenu::policyKey)
      .namesStoredKey();
}

}  // namespace mk
