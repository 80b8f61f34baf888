// The services components see besides the scene: time scale, volume, input, cursor, sounds, the log,
// the system, the settings, physics queries and the player framework's objects. Each change is listed
// among the frame's events.
#include "host/frame/world.h"
#include "platform/component.h"
#include "platform/player.h"

namespace mk {

// The frame's step is worked out before its input and hooks run, so a new scale counts from the
// next frame: at 50 fps, 0.5 makes that step 0.01 s instead of 0.02 s.
void World::setTimeScale(double s) {
  if (s == timeScale_) return;
  timeScale_ = s;
  emit(TimeScaleSet{s});
}

void World::setVolume(double v) {
  if (v == volume_) return;
  volume_ = v;
  emit(VolumeSet{v});
}

// Called between frames, these five input calls wait for the next frame's first step; called from
// runFrame's input callback, they apply at once.
void World::pressButton(const std::string& name) { input_.press(name); }
void World::holdButton(const std::string& name) { input_.hold(name); }
void World::releaseButton(const std::string& name) { input_.release(name); }
void World::pressKey(Key k) { input_.pressKey(k); }
void World::clickAt(float x, float y) { input_.clickAt(x, y); }
bool World::buttonHeld(std::string_view b) const { return input_.held(b); }
bool World::buttonDown(std::string_view b) const { return input_.down(b); }
bool World::keyDown(Key k) const { return input_.keyDown(k); }

void World::setCursor(bool visible, CursorLock lock) {
  // Setting the same state again lists nothing, so a component may call this every frame without
  // filling the trace.
  if (visible == cursorVisible_ && lock == cursorLock_) return;
  cursorVisible_ = visible;
  cursorLock_ = lock;
  emit(CursorSet{visible, lock});
}

// Every way of playing a clip is listed alike: the clip, then how it was played. No clip, no sound.
void World::recordSound(SoundPlayed played) {
  if (!played.clip.empty()) emit(std::move(played));
}

void World::playSound(const SceneObject* source, const Sound& clip, float volumeScale) {
  SoundPlayed e;
  e.clip = clip.name;
  // The event's `from` keeps its default, Source; a null source is listed with an empty id.
  e.source = source ? source->id() : std::string();
  e.volume = volumeScale;
  recordSound(std::move(e));
}

void World::playAtPoint(const Sound& clip, Vec3 p, float volume) {
  SoundPlayed e;
  e.clip = clip.name;
  e.from = SoundPlayed::From::Point;
  e.at = p;
  e.volume = volume;
  recordSound(std::move(e));
}

void World::playPositional(const PositionalSound& s) {
  SoundPlayed e;
  e.clip = s.clip.name;
  e.from = SoundPlayed::From::Pool;
  e.at = s.position;
  e.volume = s.volume;
  e.spatialBlend = s.spatialBlend;
  e.pitch = s.pitch;
  e.minDistance = s.minDistance;
  e.maxDistance = s.maxDistance;
  recordSound(std::move(e));
}

void World::log(LogLevel level, std::string_view line) {
  // The count goes up only for lines above or below Info, and goes on past kMaxLogged although no
  // more are kept. Each kept line names the object whose hook or sequence is running, or none
  // outside of one.
  if (level != LogLevel::Info && notableLogCount_++ < static_cast<long>(kMaxLogged))
    notableLog_.push_back({frame_, sceneName_, actingNow_ ? actingNow_->object().id() : std::string(), level, std::string(line)});
  emit(Logged{level, std::string(line)});
}

void World::openAddress(std::string_view address) { emit(AddressOpened{std::string(address)}); }

void World::quit() {
  // Only the first request is listed; later ones do nothing.
  if (quit_) return;
  quit_ = true;
  emit(QuitAsked{});
}

std::string World::setting(std::string_view key) const { return game_->setting(key); }

std::optional<RayHit> World::raycast(Vec3 origin, Vec3 direction, float maxDistance) {
  // The game's flag decides whether rays meet triggers; they do when it is not set.
  return physics_.raycast(origin, direction, maxDistance, game_->flag("queriesHitTriggers", true));
}

void World::ignoreCollision(Collider& a, Collider& b, bool ignore) { physics_.ignore(a, b, ignore); }

// The first active object in scene order with a MainCamera, or null. It is searched for on each
// call, so switching cameras on or off takes effect at once.
SceneObject* World::mainCamera() const {
  for (Component* c : scene_.ordered())
    if (dynamic_cast<MainCamera*>(c) && c->object().active()) return &c->object();
  return nullptr;
}

// Unlike mainCamera(), this also finds a pool whose object is inactive.
SceneObject* World::poolRoot() {
  for (Component* c : scene_.ordered())
    if (dynamic_cast<ObjectPool*>(c)) return &c->object();
  return nullptr;
}

void World::ListedStore::setInt(std::string_view key, int value) {
  // Compared before the write, which would otherwise hide the change. The has() test makes a first
  // write of 0 count, since getInt() would return the fallback 0 for a missing key.
  const bool changed = !inner_.has(key) || inner_.getInt(key, 0) != value;
  // The inner store gets the write even when the value is the same; only the event is held back.
  inner_.setInt(key, value);
  if (changed) world_.emit(StoreWritten{std::string(key), value});
}

}  // namespace mk
