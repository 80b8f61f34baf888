#include "ads/rewarded_ad_show.h"

#include "platform/host.h"

namespace mk {

void RewardedAdShow::onCreate() {
  gameId = host().setting("adGameId");
  testMode = host().setting("adTestMode") == "true";
  network_ = &host().adNetwork();
  network_->addListener(this);
  network_->initialize(gameId, testMode);
}

// Asked once: a placement that becomes ready later is not shown.
void RewardedAdShow::onFirstFrame() {
  AdNetwork& network = host().adNetwork();
  if (!network.isReady(myPlacementId)) {
    host().log(LogLevel::Info, kRewardedNotReady);
    return;
  }
  network.show(myPlacementId);
  host().log(LogLevel::Info, kRewardedShowing);
}

// An outcome that arrives after the scene was left must find no listener behind it.
void RewardedAdShow::onRemove() {
  if (!network_) return;
  network_->removeListener(this);
  network_ = nullptr;
}

void RewardedAdShow::OnAdsReady(std::string /*placement*/) {}
void RewardedAdShow::OnAdsDidError(std::string /*message*/) {}
void RewardedAdShow::OnAdsDidStart(std::string /*placement*/) {}

// Any placement's outcome, failed or not, grants nothing.
void RewardedAdShow::OnAdsDidFinish(std::string /*placement*/, ShowResult result) {
  if (result == ShowResult::Failed) host().log(LogLevel::Warning, kRewardedFailed);
}

void RewardedAdShow::declare(Declare<RewardedAdShow>& d) {
  d.about(
       "The rewarded video: at its first frame it shows the ad network's placement \"rewardedVideo\" when it is "
       "ready (and logs \"Showing the rewarded video.\"), else it logs that it is not ready. It listens to the "
       "network while its object lives and logs a failed showing as a warning; no outcome grants a reward. "
       "Activate its object where the game offers the video.")
      .privateField("gameId", &RewardedAdShow::gameId)
      .privateField("myPlacementId", &RewardedAdShow::myPlacementId)
      .privateField("testMode", &RewardedAdShow::testMode);
}

}  // namespace mk
