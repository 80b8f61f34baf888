// Registers the component classes of this folder.
#include "ads/policy_menu.h"
#include "ads/rewarded_ad_show.h"
#include "platform/declare.h"

namespace mk {

void registerAds(Registry& r) {
  r.family("ads", "Advertising and consent",
           "The rewarded-video component that shows an advertisement and rewards the player when it was watched, and the privacy-consent dialog's policy menu that the title scene shows until the player accepts it.");
  r.add<RewardedAdShow>("RewardedAdShow");
  r.add<PolicyMenu>("PolicyMenu");
}

}  // namespace mk
