// A fuzzed scene played for two seconds of a fixed scenario: the player holds and presses what the
// game reads, so that triggers, hooks, sequences and GUI passes run on whatever the scene holds.
#include "fuzz/fuzz_support.h"
#include "host/memory_store.h"
#include "host/runner.h"

namespace {

constexpr std::string_view kGame = R"({ "name": "Fuzz",
  "settings": { "storePageAddress": "https://example.org/store", "privacyPolicyAddress": "https://example.org/privacy",
                "termsAddress": "https://example.org/terms", "adGameId": "0000000" },
  "scenes": ["scenes/fuzz.json"] })";

constexpr std::string_view kScenario = R"({ "game": "game.json", "store": { "Level": 3 },
  "ads": { "interstitial": true, "ready": ["", "rewardedVideo"] },
  "steps": [ { "at": 0.1, "hold": "Use" }, { "at": 0.3, "use": true }, { "at": 0.4, "press": "Fire" },
             { "at": 0.5, "release": "Use" }, { "at": 0.6, "clickAt": [960, 540] }, { "at": 0.7, "press": "Escape" },
             { "at": 0.8, "acceptConsent": true }, { "at": 0.9, "press": "Tab" }, { "at": 1.0, "press": "Use" },
             { "at": 1.2, "adFinish": "rewardedVideo", "result": "finished" }, { "at": 1.4, "clickAt": [100, 100] } ],
  "until": 2.0 })";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dir = mk::fuzz::scratch() / "run";
  static const bool written = (mk::fuzz::writeFile(dir / "game.json", kGame), mk::fuzz::writeFile(dir / "run.json", kScenario), true);
  (void)written;
  mk::fuzz::writeFile(dir / "scenes" / "fuzz.json", {reinterpret_cast<const char*>(data), size});
  return mk::fuzz::refusing([&] {
    const mk::Scenario scenario = mk::loadScenario(dir / "run.json");
    mk::MemoryStore store;
    mk::RunOptions options;
    options.maxFrames = 120;
    mk::runScenario(scenario, store, options);
  });
}
