// Registers the component classes of this folder.
#include "ads/policy_menu.h"
#include "ads/rewarded_ad_show.h"
#include "platform/declare.h"

namespace mk {

void registerAds(Registry& r) {
  r.add<RewardedAdShow>("RewardedAdShow");
  r.add<PolicyMenu>("PolicyMenu");
}

}  // namespace mk
