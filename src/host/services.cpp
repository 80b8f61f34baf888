// The services components see besides the scene: time scale, volume, input, cursor, sounds, the log,
// the system, the settings, physics queries and the player framework's objects. Each change is traced.
#include "host/world.h"
#include "platform/component.h"
#include "platform/player.h"

namespace mk {

// Setting the scale already in force returns before the recorder is touched, so the trace lists
// changes and not calls.
void World::setTimeScale(double s) {
  if (s == timeScale_) return;
  timeScale_ = s;
  recorder_.event("timeScale", {{"value", s}});
}

void World::setVolume(double v) {
  if (v == volume_) return;
  volume_ = v;
  recorder_.event("volume", {{"value", v}});
}

void World::pressButton(const std::string& name) { input_.press(name); }
void World::holdButton(const std::string& name) { input_.hold(name); }
void World::releaseButton(const std::string& name) { input_.release(name); }
void World::pressKey(Key k) { input_.pressKey(k); }
void World::clickAt(float x, float y) { input_.clickAt(x, y); }
bool World::buttonHeld(std::string_view b) const { return input_.held(b); }
bool World::buttonDown(std::string_view b) const { return input_.down(b); }
bool World::keyDown(Key k) const { return input_.keyDown(k); }

void World::setCursor(bool visible, CursorLock lock) {
  if (visible == cursorVisible_ && lock == cursorLock_) return;
  cursorVisible_ = visible;
  cursorLock_ = lock;
  // Indexed by the enum's numeric value, so these names must stay in the order of the CursorLock
  // enumerators.
  static constexpr const char* names[] = {"None", "Locked", "Confined"};
  recorder_.event("cursor", {{"visible", visible}, {"lock", std::string(names[static_cast<int>(lock)])}});
}

// Every way of playing a clip is counted and traced alike: the clip, then how it was played.
void World::recordSound(const Sound& clip, nlohmann::ordered_json how) {
  // An empty clip changes neither the per-clip count nor the trace, so the play functions below
  // pass their clip on without testing it.
  if (clip.empty()) return;
  ++recorder_.sounds[clip.name];
  nlohmann::ordered_json e;
  e["clip"] = clip.name;
  // The details follow "clip" in the order the caller gave them, since ordered_json keeps
  // insertion order; a detail itself named "clip" would overwrite the name.
  for (auto& [k, v] : how.items()) e[k] = v;
  recorder_.event("sound", std::move(e));
}

// With no source object the event still has its "source" key, holding an empty id.
void World::playSound(const SceneObject* source, const Sound& clip, float volumeScale) {
  recordSound(clip, {{"source", source ? source->id() : std::string()}, {"volume", static_cast<double>(volumeScale)}});
}

void World::playAtPoint(const Sound& clip, Vec3 p, float volume) {
  recordSound(clip, {{"at", {p.x, p.y, p.z}}, {"volume", volume}});
}

void World::playPositional(const PositionalSound& s) {
  recordSound(s.clip, {{"at", {s.position.x, s.position.y, s.position.z}},
                       {"volume", s.volume},
                       {"spatialBlend", s.spatialBlend},
                       {"pitch", s.pitch},
                       {"minDistance", s.minDistance},
                       {"maxDistance", s.maxDistance},
                       {"pooled", true}});
}

void World::log(LogLevel level, std::string_view line) {
  static constexpr const char* names[] = {"info", "warning", "error"};
  recorder_.logLines.emplace_back(line);
  // The level is tested first, so info lines use up none of the limit. The counter runs on after
  // the list is full: were the limit 3, a fifth warning would leave the count at 5 and the list at
  // 3.
  if (level != LogLevel::Info && notableLogCount_++ < static_cast<long>(kMaxLogged))
    notableLog_.push_back({frame_, sceneName_, actingNow_ ? actingNow_->object().id() : std::string(), level, std::string(line)});
  recorder_.event("log", {{"level", std::string(names[static_cast<int>(level)])}, {"line", std::string(line)}});
}

void World::openAddress(std::string_view address) {
  recorder_.opened.emplace_back(address);
  recorder_.event("open", {{"address", std::string(address)}});
}

// Sets flags and records the event once; the call itself stops nothing, so the code after it still
// runs.
void World::quit() {
  if (quit_) return;
  quit_ = true;
  recorder_.quit = true;
  recorder_.event("quit", {});
}

std::string World::setting(std::string_view key) const { return game_->setting(key); }

// Triggers are hit unless the game's "queriesHitTriggers" flag says otherwise, true being the
// default passed here.
std::optional<RayHit> World::raycast(Vec3 origin, Vec3 direction, float maxDistance) {
  return physics_.raycast(origin, direction, maxDistance, game_->flag("queriesHitTriggers", true));
}

void World::ignoreCollision(Collider& a, Collider& b, bool ignore) { physics_.ignore(a, b, ignore); }

// The first active object in scene order wins when several carry a MainCamera; null when none is
// active.
SceneObject* World::mainCamera() const {
  for (Component* c : scene_.ordered())
    if (dynamic_cast<MainCamera*>(c) && c->object().active()) return &c->object();
  return nullptr;
}

// Unlike mainCamera, this accepts an inactive object.
SceneObject* World::poolRoot() {
  for (Component* c : scene_.ordered())
    if (dynamic_cast<ObjectPool*>(c)) return &c->object();
  return nullptr;
}

void World::TracedStore::setInt(std::string_view key, int value) {
  // getInt gives 0 for a missing key, so has() is asked too: a first write of 0 then counts as a
  // change. The write below happens either way; only the event depends on this.
  const bool changed = !inner_.has(key) || inner_.getInt(key, 0) != value;
  inner_.setInt(key, value);
  if (changed) rec_.event("store", {{"key", std::string(key)}, {"value", static_cast<std::int64_t>(value)}});
}

void World::trace(std::string_view ev, std::initializer_list<TraceField> fields) { recorder_.event(ev, fields); }

}  // namespace mk
