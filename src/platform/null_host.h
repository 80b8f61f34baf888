/*
 * Implements both the interface components call and the one scene objects notify, so objects can
 * be built, parented and read with nothing behind them. Queries give fixed neutral answers and
 * requests drop their arguments, while the accessors that return a service by reference throw
 * through one shared helper. The class has no data members, so a setter never changes what a
 * getter returns.
 */
#pragma once
// A host that offers nothing: time stands at zero, searches find nothing, requests go nowhere and the
// services a played scene has (GUI, store, ads) are refused. It keeps a scene that is read but never
// played, for checking level data and comparing with it: there no hook runs.
#include "platform/host.h"

#include <stdexcept>

namespace mk {

class NullHost final : public Host, public SceneKeeper {
 public:
  double clock() const override { return 0; }
  double deltaTime() const override { return 0; }
  double fixedDeltaTime() const override { return 0; }
  long frame() const override { return 0; }
  // Still 1 after setTimeScale(0), since the setter keeps nothing.
  double timeScale() const override { return 1; }
  void setTimeScale(double) override {}
  double volume() const override { return 1; }
  void setVolume(double) override {}
  void loadScene(std::string_view) override {}
  void loadScene(int) override {}
  // Stays -1 so that it cannot be taken for build index 0.
  int activeSceneIndex() const override { return -1; }
  std::string activeSceneName() const override { return {}; }
  int countWithTag(std::string_view) const override { return 0; }
  std::vector<SceneObject*> findWithTag(std::string_view) const override { return {}; }
  SceneObject* findById(std::string_view) const override { return nullptr; }
  void destroy(SceneObject&, double) override {}
  // Callers have to accept null here, as Enemy::damage does before it activates the copy.
  SceneObject* instantiate(const SceneObject&, Vec3, Quat) override { return nullptr; }
  void beginSequence(Component&, Sequence, std::string) override {}
  void stopSequences(Component&, std::string_view) override {}
  void stopAllSequences(Component&) override {}
  bool buttonHeld(std::string_view) const override { return false; }
  bool buttonDown(std::string_view) const override { return false; }
  bool keyDown(Key) const override { return false; }
  void setCursor(bool, CursorLock) override {}
  bool cursorVisible() const override { return true; }
  void playSound(const SceneObject*, const Sound&, float) override {}
  void playAtPoint(const Sound&, Vec3, float) override {}
  // A reference has no null to stand for "none", so the call throws instead of returning.
  Gui& gui() override { notPlayed(); }
  Store& store() override { notPlayed(); }
  void log(LogLevel, std::string_view) override {}
  void openAddress(std::string_view) override {}
  void quit() override {}
  std::string setting(std::string_view) const override { return {}; }
  std::optional<RayHit> raycast(Vec3, Vec3, float) override { return std::nullopt; }
  void ignoreCollision(Collider&, Collider&, bool) override {}
  SceneObject* mainCamera() const override { return nullptr; }
  void playPositional(const PositionalSound&) override {}
  SceneObject* poolRoot() override { return nullptr; }
  AdMediation& mediation() override { notPlayed(); }
  AdNetwork& adNetwork() override { notPlayed(); }
  ConsentDialogs& consentDialogs() override { notPlayed(); }
  void report(StateReport) override {}

 private:
  // Private as in SceneKeeper, where SceneObject is a friend and calls them through the base.
  // moved() keeps its empty default.
  void activationChanged(SceneObject&, bool) override {}
  void tagChanged(SceneObject&, const std::string&) override {}
  void hierarchyChanged(SceneObject&) override {}
  // The noreturn mark lets the accessors above end without a return statement.
  [[noreturn]] static void notPlayed() { throw std::logic_error("a scene that is only read runs no component"); }
};

}  // namespace mk
