#include "host/io/scripted_ads.h"

#include <algorithm>

namespace mk {
namespace {

nlohmann::json consentValue(std::optional<bool> c) { return c ? nlohmann::json(*c) : nlohmann::json(nullptr); }

std::string resultName(ShowResult r) { return std::string(kShowResultNames[r]); }

}  // namespace

// ---- mediation layer ----

void ScriptedMediation::initialize() {
  // The first call starts the ad sources with the consent stored by an earlier run; later calls do nothing.
  const bool first = !initialized_;
  initialized_ = true;
  nlohmann::json details{{"first", first}};
  if (first) details["consent"] = consentValue(keeper_.consent());
  record_("mediation.initialize", std::move(details));
}

void ScriptedMediation::showInterstitial(std::function<void()> completed) {
  record_("mediation.showInterstitial", {{"shown", interstitial_}});
  if (!interstitial_) return;
  ++shown_;
  if (completed) completed();
}

void ScriptedMediation::setUserConsent(bool given) {
  keeper_.setConsent(given);
  record_("mediation.setUserConsent", {{"given", given}, {"sourcesRunning", initialized_}});
}

// ---- network client ----

void ScriptedNetwork::initialize(std::string_view gameId, bool testMode) {
  // A repeated call is harmless: readiness, showings and listeners stay as they are.
  const bool first = !initialized_;
  record_("network.initialize", {{"gameId", std::string(gameId)}, {"testMode", testMode}, {"first", first}});
  initialized_ = true;
  // Placements the scenario made ready before the first call are prepared by it: the listeners hear now.
  if (first)
    for (const std::string& p : std::vector<std::string>(ready_.begin(), ready_.end()))
      deliver("network.OnAdsReady", p, [&](AdListener& l) { l.OnAdsReady(p); });
}

bool ScriptedNetwork::isReady(std::string_view placement) {
  const bool ready = readyNow(placement);
  record_("network.isReady", {{"placement", std::string(placement)}, {"ready", ready}});
  return ready;
}

void ScriptedNetwork::show(std::string_view placement) {
  const std::string p(placement);
  const bool ready = readyNow(p);
  record_("network.show", {{"placement", p}, {"ready", ready}});
  if (!ready || showing_.count(p)) return;
  showing_.insert(p);
  deliver("network.OnAdsDidStart", p, [&](AdListener& l) { l.OnAdsDidStart(p); });
}

void ScriptedNetwork::addListener(AdListener* l) {
  record_("network.addListener", nlohmann::json::object());
  if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void ScriptedNetwork::removeListener(AdListener* l) {
  record_("network.removeListener", nlohmann::json::object());
  std::erase(listeners_, l);
}

void ScriptedNetwork::setReady(std::string_view placement, bool ready) {
  const std::string p(placement);
  const bool was = ready_.count(p) > 0;
  if (ready) ready_.insert(p);
  else ready_.erase(p);
  if (ready && !was && initialized_) deliver("network.OnAdsReady", p, [&](AdListener& l) { l.OnAdsReady(p); });
}

bool ScriptedNetwork::finish(std::string_view placement, ShowResult result) {
  auto it = showing_.find(placement);
  if (it == showing_.end()) return false;
  const std::string p = *it;
  showing_.erase(it);
  deliver("network.OnAdsDidFinish", p, [&](AdListener& l) { l.OnAdsDidFinish(p, result); }, {{"result", resultName(result)}});
  return true;
}

void ScriptedNetwork::deliver(const std::string& event, const std::string& placement, const std::function<void(AdListener&)>& f,
                              nlohmann::json details) {
  // Recorded first, so the trace shows the outcome before what the listeners make of it. A listener
  // may remove itself or another one while it is being called.
  const std::vector<AdListener*> now = listeners_;
  details["placement"] = placement;
  details["listeners"] = now.size();
  record_(event, std::move(details));
  for (AdListener* l : now)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

// ---- consent dialog ----

std::shared_ptr<ConsentDialog> ScriptedConsent::create() {
  record_("consent.create", nlohmann::json::object());
  return std::make_shared<ConsentDialog>();
}

void ScriptedConsent::show(std::shared_ptr<ConsentDialog> dialog, std::function<void()> closed) {
  nlohmann::json details{{"terms", dialog ? dialog->terms : ""}, {"privacy", dialog ? dialog->privacy : ""}};
  record_("consent.show", std::move(details));
  open_.push_back({std::move(dialog), std::move(closed)});
}

bool ScriptedConsent::acceptConsent() {
  if (open_.empty()) return false;
  Open o = std::move(open_.front());
  open_.erase(open_.begin());
  record_("consent.closed", {{"terms", o.dialog ? o.dialog->terms : ""}, {"privacy", o.dialog ? o.dialog->privacy : ""}});
  if (o.closed) o.closed();
  return true;
}

}  // namespace mk
