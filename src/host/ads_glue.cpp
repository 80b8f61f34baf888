// The outside advertising components as the world offers them: scripted, and every request traced.
#include "host/world.h"

namespace mk {

// Creates the scripted mediation at the first request, hands it the availability kept until then,
// and sends its requests to the recorder, which counts them by name and keeps each as an event.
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
  ++recorder_.ads[request];
  nlohmann::ordered_json e;
  e["request"] = request;
  for (auto& [k, v] : details.items()) e[k] = v;
  // rfind from position 0 tests the prefix only: "consent.x" is filed as "consent",
  // "show.consent." as "ad".
  recorder_.event(request.rfind("consent.", 0) == 0 ? "consent" : "ad", std::move(e));
}

}  // namespace mk
