// A fuzzed scene played for two seconds: the player holds and presses what the game reads, and the
// scene's own objects are damaged, switched off and on and clicked, so that triggers, hooks,
// removals, sequences and GUI passes run on whatever the scene holds.
#include "fuzz/fuzz_support.h"
#include "host/io/memory_store.h"
#include "host/scenarios/runner.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

constexpr std::string_view kGame = R"({ "name": "Fuzz",
  "settings": { "storePageAddress": "https://example.org/store", "privacyPolicyAddress": "https://example.org/privacy",
                "termsAddress": "https://example.org/terms", "adGameId": "0000000" },
  "scenes": ["scenes/fuzz.json"] })";

const json kSteps = json::parse(R"([
  { "at": 0.1, "hold": "Use" }, { "at": 0.3, "use": true }, { "at": 0.4, "press": "Fire" },
  { "at": 0.5, "release": "Use" }, { "at": 0.6, "clickAt": [960, 540] }, { "at": 0.7, "press": "Escape" },
  { "at": 0.8, "acceptConsent": true }, { "at": 0.9, "press": "Tab" }, { "at": 1.0, "press": "Use" },
  { "at": 1.2, "adFinish": "rewardedVideo", "result": "finished" }, { "at": 1.4, "clickAt": [100, 100] } ])");

// The first objects in the scene, children included, looked up without recursion: each id with
// whether it carries an Enemy and a Button (the runner refuses damage and clicks to others).
struct Found {
  std::string id;
  bool enemy = false, button = false;
};

bool carries(const json& o, const char* type) {
  if (!o.contains("components") || !o["components"].is_array()) return false;
  for (auto& c : o["components"])
    if (c.is_object() && c.contains("type") && c["type"] == type) return true;
  return false;
}

std::vector<Found> someIds(const json& scene, std::size_t most) {
  std::vector<Found> ids;
  std::vector<const json*> todo;
  if (scene.is_object() && scene.contains("objects")) todo.push_back(&scene["objects"]);
  while (!todo.empty() && ids.size() < most) {
    const json* list = todo.back();
    todo.pop_back();
    if (!list->is_array()) continue;
    for (auto& o : *list) {
      if (!o.is_object()) continue;
      if (o.contains("id") && o["id"].is_string() && ids.size() < most)
        ids.push_back({o["id"], carries(o, "Enemy"), carries(o, "Button")});
      if (o.contains("children")) todo.push_back(&o["children"]);
    }
  }
  return ids;
}

json scenario(const json& scene) {
  json steps = kSteps;
  const auto ids = someIds(scene, 6);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const double t = 0.15 + 0.01 * static_cast<double>(i);
    const std::string& id = ids[i].id;
    if (ids[i].enemy) {
      steps.push_back({{"at", t}, {"damage", id}, {"amount", 60}});
      steps.push_back({{"at", t + 0.1}, {"damage", id}, {"amount", 100}});
    }
    steps.push_back({{"at", t + 0.3}, {i % 2 ? "activate" : "deactivate", id}});
    steps.push_back({{"at", t + 0.5}, {i % 2 ? "deactivate" : "activate", id}});
    if (ids[i].button) steps.push_back({{"at", t + 0.7}, {"clickUI", id}});
    if (i > 0)
      steps.push_back({{"at", t + 0.9}, {"walk", ids[0].id}, {"to", {0, 1, 2.0 * static_cast<double>(i)}}, {"speed", 5}});
  }
  return {{"game", "game.json"},
          {"store", {{"Level", 3}}},
          {"ads", {{"interstitial", true}, {"ready", {"", "rewardedVideo"}}}},
          {"steps", steps},
          {"until", 2.0}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dir = mk::fuzz::scratch() / "run";
  static const bool written = (mk::fuzz::writeFile(dir / "game.json", kGame), true);
  (void)written;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  mk::fuzz::writeFile(dir / "scenes" / "fuzz.json", text);
  mk::fuzz::writeFile(dir / "run.json", scenario(json::parse(text, nullptr, false)).dump());
  return mk::fuzz::refusing([&] {
    const mk::Scenario scenario = mk::loadScenario(dir / "run.json");
    mk::MemoryStore store;
    mk::RunOptions options;
    options.maxFrames = 120;
    mk::runScenario(scenario, store, options);
  });
}
