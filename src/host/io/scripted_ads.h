#pragma once
// The outside advertising components and the consent dialog as a scenario drives them: readiness,
// outcomes and acceptance come from the runner; every request of the game is handed to a recorder.
#include "platform/ads.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mk {

// Receives each request ("mediation.initialize", "network.show", ...) and each outcome delivered to
// the game ("network.OnAdsDidFinish", "consent.closed", ...) with its details, for counts and the trace.
using AdRecorder = std::function<void(std::string request, nlohmann::json details)>;

// Where the mediation layer keeps the user's consent, apart from the game's own keys, so that it
// holds after a restart. The SQLite store implements it; MemoryConsent serves runs without a file.
class ConsentKeeper {
 public:
  virtual ~ConsentKeeper() = default;
  virtual std::optional<bool> consent() const = 0;  // empty until set once
  virtual void setConsent(bool given) = 0;
};

class MemoryConsent final : public ConsentKeeper {
 public:
  std::optional<bool> consent() const override { return given_; }
  void setConsent(bool given) override { given_ = given; }

 private:
  std::optional<bool> given_;
};

class ScriptedMediation final : public AdMediation {
 public:
  ScriptedMediation(AdRecorder record, ConsentKeeper& keeper) : record_(std::move(record)), keeper_(keeper) {}

  void initialize() override;
  // Shows at once when the scenario has made an interstitial available; the completion follows the show.
  void showInterstitial(std::function<void()> completed = {}) override;
  void setUserConsent(bool given) override;

  // Runner-facing.
  void setInterstitialAvailable(bool on) { interstitial_ = on; }
  bool initialized() const { return initialized_; }
  int interstitialsShown() const { return shown_; }

 private:
  AdRecorder record_;
  ConsentKeeper& keeper_;
  bool initialized_ = false, interstitial_ = false;
  int shown_ = 0;
};

class ScriptedNetwork final : public AdNetwork {
 public:
  explicit ScriptedNetwork(AdRecorder record) : record_(std::move(record)) {}

  void initialize(std::string_view gameId, bool testMode) override;
  bool isReady(std::string_view placement = {}) override;
  // Returns at once; a ready placement starts showing and its outcome waits for finish().
  void show(std::string_view placement = {}) override;
  void addListener(AdListener* l) override;
  void removeListener(AdListener* l) override;

  // Runner-facing. An empty placement is the default one. Readiness set before the first
  // initialisation takes effect with it: a network that was never initialised has nothing ready.
  void setReady(std::string_view placement, bool ready);  // becoming ready tells the listeners
  // Delivers the outcome of a placement being shown; false (and nothing delivered) when none is.
  bool finish(std::string_view placement, ShowResult result);
  bool showing(std::string_view placement) const { return showing_.count(placement) > 0; }
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  // Calls each listener registered now that is still registered when its turn comes.
  void deliver(const std::string& event, const std::string& placement, const std::function<void(AdListener&)>& f,
               nlohmann::json details = nlohmann::json::object());

  bool readyNow(std::string_view placement) const { return initialized_ && ready_.count(placement) > 0; }

  AdRecorder record_;
  bool initialized_ = false;
  std::set<std::string, std::less<>> ready_, showing_;
  std::vector<AdListener*> listeners_;
};

class ScriptedConsent final : public ConsentDialogs {
 public:
  explicit ScriptedConsent(AdRecorder record) : record_(std::move(record)) {}

  std::shared_ptr<ConsentDialog> create() override;
  void show(std::shared_ptr<ConsentDialog> dialog, std::function<void()> closed) override;

  // Runner-facing: the player accepts the dialog shown first; its closed callback runs once.
  // False when no dialog is open.
  bool acceptConsent();
  std::size_t openDialogs() const { return open_.size(); }

 private:
  struct Open {
    std::shared_ptr<ConsentDialog> dialog;
    std::function<void()> closed;
  };
  AdRecorder record_;
  std::vector<Open> open_;
};

}  // namespace mk
