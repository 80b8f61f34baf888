#pragma once
// Everything a component reaches of its surroundings. The host implements it; a shipping engine may too.
#include "platform/ads.h"
#include "platform/enum_names.h"
#include "platform/gui.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/reports.h"
#include "platform/sequence.h"
#include "platform/store.h"
#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

class Component;

enum class LogLevel { Info, Warning, Error };
inline constexpr auto kLogLevelNames = enumNames<LogLevel>("info", "warning", "error");
enum class Key { Escape, Tab };
inline constexpr auto kKeyNames = enumNames<Key>("Escape", "Tab");
enum class CursorLock { None, Locked, Confined };
inline constexpr auto kCursorLockNames = enumNames<CursorLock>("None", "Locked", "Confined");

// A clip played once at a point from a pooled source of the player framework.
struct PositionalSound {
  Sound clip;
  Vec3 position{0};
  float volume = 1, spatialBlend = 1, pitch = 1, minDistance = 1, maxDistance = 500;
};

class Host {
 public:
  virtual ~Host() = default;

  // Time. The clock is the scaled time of all earlier frames; dt is this frame's scaled duration.
  virtual double clock() const = 0;
  virtual double deltaTime() const = 0;
  virtual double fixedDeltaTime() const = 0;
  virtual long frame() const = 0;
  virtual double timeScale() const = 0;
  virtual void setTimeScale(double s) = 0;
  virtual double volume() const = 0;
  virtual void setVolume(double v) = 0;

  // Scenes. Loads take effect at the end of the frame; the last request of a frame wins.
  virtual void loadScene(std::string_view name) = 0;
  virtual void loadScene(int buildIndex) = 0;
  virtual int activeSceneIndex() const = 0;
  virtual std::string activeSceneName() const = 0;

  // Objects.
  virtual int countWithTag(std::string_view tag) const = 0;  // active objects only
  virtual std::vector<SceneObject*> findWithTag(std::string_view tag) const = 0;
  virtual SceneObject* findById(std::string_view id) const = 0;
  virtual void destroy(SceneObject& o, double delay = 0) = 0;
  virtual SceneObject* instantiate(const SceneObject& original, Vec3 position, Quat rotation) = 0;

  // Timed sequences of a component.
  virtual void beginSequence(Component& owner, Sequence s, std::string name) = 0;
  virtual void stopSequences(Component& owner, std::string_view name) = 0;
  virtual void stopAllSequences(Component& owner) = 0;

  // Virtual input.
  virtual bool buttonHeld(std::string_view button) const = 0;
  virtual bool buttonDown(std::string_view button) const = 0;
  virtual bool keyDown(Key k) const = 0;
  virtual void setCursor(bool visible, CursorLock lock) = 0;
  virtual bool cursorVisible() const = 0;

  // Audio: a one-shot on an object's source, or a clip at a point from a temporary source.
  virtual void playSound(const SceneObject* source, const Sound& clip, float volumeScale) = 0;
  virtual void playAtPoint(const Sound& clip, Vec3 position, float volume = 1) = 0;

  virtual Gui& gui() = 0;
  virtual Store& store() = 0;

  // System.
  virtual void log(LogLevel level, std::string_view line) = 0;
  virtual void openAddress(std::string_view address) = 0;
  virtual void quit() = 0;
  // The game file's build settings ("storePageAddress", "adGameId", ...); empty when not set.
  virtual std::string setting(std::string_view key) const = 0;

  // Physics.
  virtual std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float maxDistance) = 0;
  virtual void ignoreCollision(Collider& a, Collider& b, bool ignore = true) = 0;

  // Player framework.
  virtual SceneObject* mainCamera() const = 0;  // the object carrying the main camera
  virtual void playPositional(const PositionalSound& s) = 0;
  virtual SceneObject* poolRoot() = 0;

  // Advertising and consent.
  virtual AdMediation& mediation() = 0;
  virtual AdNetwork& adNetwork() = 0;
  virtual ConsentDialogs& consentDialogs() = 0;

  // What the host's own components and scene objects report of their state (activation, texts,
  // buttons, animations).
  virtual void report(StateReport r) = 0;
};

}  // namespace mk
