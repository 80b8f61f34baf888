#include "host/scenarios/play_summary.h"

#include "host/level/fields.h"
#include "host/level/loader.h"
#include "host/level/scene.h"
#include "host/frame/world.h"
#include "platform/declare.h"

#include <fmt/format.h>

#include <cmath>
#include <set>

namespace mk {

namespace {

std::string duration(double seconds) {
  if (seconds < 60) return fmt::format("{:.1f} s", seconds);
  const long whole = std::lround(seconds);
  return fmt::format("{} min {} s", whole / 60, whole % 60);
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The keys one component keeps in the store: its class's own, and what its key fields hold (what
// the level data gave them, or their defaults).
void storedKeysOfComponent(const Component& c, std::set<std::string>& keys) {
  const ClassInfo& info = c.classInfo();
  keys.insert(info.storedKeys.begin(), info.storedKeys.end());
  for (const std::string& name : info.storedKeyFields)
    if (const FieldInfo* f = info.field(name))
      if (const nlohmann::json v = fieldValue(*f, f->address(c)); v.is_string()) keys.insert(v.get<std::string>());
}

}  // namespace

// Read from the scenes as checking built them; a scene a world has taken since is built again.
std::vector<std::string> storedKeysOf(const Game& game) {
  std::set<std::string> keys;
  for (std::size_t i = 0; i < game.scenes.size(); ++i) {
    std::shared_ptr<const BuiltScene> built = i < game.built.size() ? game.built[i] : nullptr;
    if (!built || built->roots().empty()) built = std::make_shared<const BuiltScene>(game.scenes[i]);
    forEachInTrees(built->roots(), [&keys](SceneObject& o) {
      for (const auto& c : o.components()) storedKeysOfComponent(*c, keys);
    });
  }
  return {keys.begin(), keys.end()};
}

std::map<std::string, std::optional<int>> PlaySummary::snapshot(const Store& store) const {
  std::map<std::string, std::optional<int>> values;
  for (const auto& k : keys_) values[k] = store.has(k) ? std::optional<int>(store.getInt(k)) : std::nullopt;
  return values;
}

void PlaySummary::frame(const World& world, const Store& store) {
  // Of two loads in one frame (the start's and one at the frame's end) the scene played is the last.
  const SceneLoaded* load = nullptr;
  for (const FrameEvent& e : world.events())
    if (const auto* l = std::get_if<SceneLoaded>(&e)) load = l;
  if (stay_ && !load) return;
  endStay(store);
  // A scene opened for editing is not a level played, however often the editor opens it again.
  const bool level = !world.editing() && world.countWithTag("Player") > 0;
  stay_ = Stay{load ? load->name : world.activeSceneName(), level, snapshot(store)};
}

void PlaySummary::endStay(const Store& store) {
  if (!stay_) return;
  if (stay_->level) {
    const auto after = snapshot(store);
    bool raised = false;
    for (const auto& [key, was] : stay_->before) {
      const std::optional<int>& now = after.at(key);
      raised = raised || (now && (!was || *now > *was));
    }
    (raised ? completed_ : unfinished_).push_back(stay_->scene);
  }
  stay_.reset();
}

void PlaySummary::runEnded(const World& world, const Store& store) {
  endStay(store);
  ++runs_;
  seconds_ += world.realTime();
  clock_ += world.clock();
}

void PlaySummary::write(std::ostream& out, const Store& store) const {
  out << fmt::format("Played {} run{}: {} (game time {})\n", runs_, runs_ == 1 ? "" : "s", duration(seconds_), duration(clock_));
  std::string levels = fmt::format("Levels completed: {}", completed_.size());
  if (!completed_.empty()) levels += fmt::format(" ({})", joined(completed_));
  if (!unfinished_.empty()) levels += fmt::format("; left unfinished: {}", joined(unfinished_));
  out << levels << "\n";
  std::vector<std::string> stored, absent;
  for (const auto& k : keys_) store.has(k) ? stored.push_back(fmt::format("{} = {}", k, store.getInt(k))) : absent.push_back(k);
  out << "Stored: " << (stored.empty() ? "nothing" : joined(stored)) << (absent.empty() ? "" : "; absent: " + joined(absent))
      << "\n";
}

}  // namespace mk
