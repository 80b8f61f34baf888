// Registers the component classes of this folder.
#include "ads/policy_menu.h"
#include "ads/rewarded_ad_show.h"
#include "platform/declare.h"

namespace mk {

// Opens the "ads" family on the registry, then adds both classes under it. The family call has to
// come first, because add names no family and a class falls under the one set last.
void registerAds(Registry& r) {
  r.family("ads", "Advertising and consent",
           "The rewarded-video component, which shows its advertisement when the network has one ready, and the "
           "privacy-consent dialog that the title scene shows until the player has once accepted it. The ad network's "
           "game identifier, test mode and the dialog's addresses are the game file's settings.");
  r.add<RewardedAdShow>("RewardedAdShow");
  r.add<PolicyMenu>("PolicyMenu");
}

}  // namespace mk
