#pragma once
// The outside advertising components and the consent dialog, as the game reaches them.
#include "platform/enum_names.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mk {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
inline constexpr auto kShowResultNames = enumNames<ShowResult>("failed", "skipped", "finished");

// Receiver of the ad network's outcomes.
class AdListener {
 public:
  virtual ~AdListener() = default;
  virtual void OnAdsReady(std::string placement) = 0;
  virtual void OnAdsDidError(std::string message) = 0;
  virtual void OnAdsDidStart(std::string placement) = 0;
  virtual void OnAdsDidFinish(std::string placement, ShowResult result) = 0;
};

// The mediation layer: one instance for the run, created on first use.
class AdMediation {
 public:
  virtual ~AdMediation() = default;
  virtual void initialize() = 0;  // every call after the first is ignored
  virtual void showInterstitial(std::function<void()> completed = {}) = 0;
  virtual void setUserConsent(bool given) = 0;  // kept across restarts
};

// The network client. An empty placement means the default one.
class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void initialize(std::string_view gameId, bool testMode) = 0;
  virtual bool isReady(std::string_view placement = {}) = 0;
  virtual void show(std::string_view placement = {}) = 0;
  virtual void addListener(AdListener* l) = 0;
  virtual void removeListener(AdListener* l) = 0;
};

class ConsentDialog {
 public:
  ConsentDialog& setTermsOfServiceLink(std::string address) {
    terms = std::move(address);
    return *this;
  }
  ConsentDialog& setPrivacyPolicyLink(std::string address) {
    privacy = std::move(address);
    return *this;
  }
  std::string terms, privacy;
};

class ConsentDialogs {
 public:
  virtual ~ConsentDialogs() = default;
  virtual std::shared_ptr<ConsentDialog> create() = 0;
  // Shows the dialog; the closed callback is called once, when the player accepts.
  virtual void show(std::shared_ptr<ConsentDialog> dialog, std::function<void()> closed) = 0;
};

}  // namespace mk
