// The outside advertising components as the world offers them: scripted, and every request listed.
#include "host/frame/world.h"

namespace mk {

ScriptedMediation& World::scriptedMediation() {
  if (!mediation_) {
    mediation_ = std::make_unique<ScriptedMediation>(
        [this](std::string r, nlohmann::json d) { recordAd(std::move(r), std::move(d)); }, consentKeeper_);
    mediation_->setInterstitialAvailable(interstitialAvailable_);
  }
  return *mediation_;
}

void World::setInterstitialAvailable(bool on) {
  interstitialAvailable_ = on;
  if (mediation_) mediation_->setInterstitialAvailable(on);
}

void World::recordAd(std::string request, nlohmann::json details) {
  if (request.rfind("consent.", 0) == 0) emit(ConsentRequested{std::move(request), std::move(details)});
  else emit(AdRequested{std::move(request), std::move(details)});
}

}  // namespace mk
