#pragma once
// The rewarded video: asks the ad network for its placement once, before its first frame, and
// listens to the network from its creation until it is removed. No outcome grants a reward.
#include "platform/ads.h"
#include "platform/declare.h"

#include <string>
#include <string_view>

namespace mk {

inline constexpr std::string_view kRewardedPlacement = "rewardedVideo";
inline constexpr std::string_view kRewardedShowing = "Showing the rewarded video.";
inline constexpr std::string_view kRewardedNotReady = "Rewarded video is not ready at the moment! Please try again later!";
inline constexpr std::string_view kRewardedFailed = "The ad did not finish due to an error.";

class RewardedAdShow final : public Component, public AdListener {
 public:
  void onCreate() override;
  void onFirstFrame() override;
  void onRemove() override;

  void OnAdsReady(std::string placement) override;
  void OnAdsDidError(std::string message) override;
  void OnAdsDidStart(std::string placement) override;
  void OnAdsDidFinish(std::string placement, ShowResult result) override;

  static void declare(Declare<RewardedAdShow>& d);

 private:
  // Not configurable: the game's identifier and test mode are build settings, read at creation.
  std::string gameId;
  std::string myPlacementId{kRewardedPlacement};
  bool testMode = false;

  AdNetwork* network_ = nullptr;  // while registered as its listener
};

}  // namespace mk
