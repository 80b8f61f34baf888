#pragma once
// The host: one scene at a time, the frame loop of host.md, sequences, the tag index and the services.
#include "host/game.h"
#include "host/physics_world.h"
#include "host/recorder.h"
#include "host/scripted_ads.h"
#include "platform/host.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace mk {

class Component;

struct WorldOptions {
  int fps = 60;
  int screenWidth = 1920, screenHeight = 1080;
  int guiPassesPerFrame = 2;
};

// Transparent hashing so that tag searches by string_view allocate nothing.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class World final : public Host {
 public:
  static constexpr double kFixedStep = 0.02;

  // `consent` keeps the mediation layer's record of the user's consent across runs (in memory when null).
  World(std::shared_ptr<const Game> game, Store& store, Recorder& recorder, WorldOptions options = {},
        ConsentKeeper* consent = nullptr);
  ~World() override;

  // Loads a scene at once (the program's start); later loads go through loadScene at the end of a frame.
  void start(std::string_view sceneName);
  void start(int buildIndex);
  // One frame, in host.md's order. `input` runs in step 1: the runner applies its due steps there.
  void runFrame(const std::function<void()>& input = {});
  bool quitRequested() const { return quit_; }

  const Game& game() const { return *game_; }
  const WorldOptions& options() const { return options_; }
  Recorder& recorder() { return recorder_; }
  PhysicsWorld& physics() { return physics_; }
  double realTime() const { return static_cast<double>(frame_) / options_.fps; }

  // Virtual input as the runner drives it.
  void pressButton(const std::string& name);  // down for this frame only
  void holdButton(const std::string& name);
  void releaseButton(const std::string& name);
  void pressKey(Key k);
  void clickAt(float x, float y);  // delivered to the first GUI button under it in this frame's first pass
  // The player framework's use action: a ray of 3 units from the main camera; the first "Usable"
  // object hit (or its nearest "Usable" parent) receives PickUpItem with the player's object.
  void useAction();
  bool cursorVisible() const { return cursorVisible_; }
  CursorLock cursorLock() const { return cursorLock_; }

  // Objects of the current scene.
  const std::vector<SceneObject*>& roots() const { return roots_; }
  std::size_t objectCount() const { return objects_.size(); }
  SceneObject& createObject(std::string id, SceneObject* parent = nullptr);  // own flag off until placed
  void place(SceneObject& o);  // takes a built object into the scene: activation and creation hooks

  // Host.
  double clock() const override { return clock_; }
  double deltaTime() const override { return dt_; }
  double fixedDeltaTime() const override { return kFixedStep; }
  long frame() const override { return frame_; }
  double timeScale() const override { return timeScale_; }
  void setTimeScale(double s) override;
  double volume() const override { return volume_; }
  void setVolume(double v) override;
  void loadScene(std::string_view name) override;
  void loadScene(int buildIndex) override;
  int activeSceneIndex() const override { return sceneIndex_; }
  std::string activeSceneName() const override { return sceneName_; }
  int countWithTag(std::string_view tag) const override;
  std::vector<SceneObject*> findWithTag(std::string_view tag) const override;
  SceneObject* findById(std::string_view id) const override;
  void destroy(SceneObject& o, double delay = 0) override;
  SceneObject* instantiate(const SceneObject& original, Vec3 position, Quat rotation) override;
  void beginSequence(Component& owner, Sequence s, std::string name) override;
  void stopSequences(Component& owner, std::string_view name) override;
  void stopAllSequences(Component& owner) override;
  bool buttonHeld(std::string_view button) const override;
  bool buttonDown(std::string_view button) const override;
  bool keyDown(Key k) const override;
  void setCursor(bool visible, CursorLock lock) override;
  void playSound(const SceneObject* source, const Sound& clip, float volumeScale) override;
  void playAtPoint(const Sound& clip, Vec3 position, float volume = 1) override;
  Gui& gui() override { return gui_; }
  Store& store() override { return storeView_; }
  void log(LogLevel level, std::string_view line) override;
  void openAddress(std::string_view address) override;
  void quit() override;
  std::string setting(std::string_view key) const override;
  std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float maxDistance) override;
  void ignoreCollision(Collider& a, Collider& b, bool ignore = true) override;
  SceneObject* mainCamera() const override;
  void playPositional(const PositionalSound& s) override;
  SceneObject* poolRoot() override;
  AdMediation& mediation() override { return scriptedMediation(); }
  AdNetwork& adNetwork() override { return network_; }
  ConsentDialogs& consentDialogs() override { return consent_; }
  void setInterstitialAvailable(bool on);
  void activationChanged(SceneObject& o, bool wasActive) override;
  void tagChanged(SceneObject& o, const std::string& oldTag) override;
  void hierarchyChanged(SceneObject& o) override;
  void trace(std::string_view ev, std::initializer_list<TraceField> fields) override;

  // The outside components as the runner drives them. The mediation layer is made on first use.
  ScriptedMediation& scriptedMediation();
  ScriptedNetwork& scriptedNetwork() { return network_; }
  ScriptedConsent& scriptedConsent() { return consent_; }

 private:
  class RecordingGui;
  struct Running;
  // The stored settings as components see them: every write is traced.
  class TracedStore final : public Store {
   public:
    TracedStore(Store& inner, Recorder& rec) : inner_(inner), rec_(rec) {}
    bool has(std::string_view key) const override { return inner_.has(key); }
    int getInt(std::string_view key, int fallback) const override { return inner_.getInt(key, fallback); }
    void setInt(std::string_view key, int value) override;

   private:
    Store& inner_;
    Recorder& rec_;
  };

  // The steps of one frame.
  void applyInput(const std::function<void()>& input);
  void physicsSteps();
  void frameHooks();
  void resumeSequences();
  void guiPasses();
  void endOfFrame();

  template <class F>
  void eachComponent(F&& f);  // active, created components in scene order
  void runFirstFrames();
  bool ready(Component& c);  // may take a hook now; its first-frame hook runs first when due
  void input(std::function<void()> apply);  // now in step 1, else in the next frame's step 1
  const std::vector<Component*>& ordered() const;  // rebuilt after the scene's structure changed
  void deliver(const TriggerReport& r);
  void resume(Running& r);
  void kill(Running& r);
  void enter(SceneObject& root);
  void create(SceneObject& o);  // creation hooks of the components not yet created  // a built tree joins the scene and the physics world
  void removeNow(SceneObject& root);
  void clearScene();
  void loadNow(int buildIndex);
  void indexAdd(SceneObject& o);
  void indexRemove(SceneObject& o, const std::string& tag);

  std::shared_ptr<const Game> game_;
  Recorder& recorder_;
  WorldOptions options_;
  PhysicsWorld physics_;
  TracedStore storeView_;
  std::unique_ptr<RecordingGui> gui_owner_;
  Gui& gui_;

  // Scene.
  std::string sceneName_;
  int sceneIndex_ = -1;
  std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::unordered_map<std::string, SceneObject*, StringHash, std::equal_to<>> byId_;
  std::unordered_map<std::string, std::vector<SceneObject*>, StringHash, std::equal_to<>> activeByTag_;
  mutable std::vector<Component*> ordered_;
  mutable bool orderDirty_ = true;
  std::vector<std::pair<ObjectRef, Component*>> pendingFirst_;  // created, first frame still to come
  std::map<std::uint32_t, std::pair<ObjectRef, double>> removals_;  // by slot: object, clock when due
  std::optional<int> pendingLoad_;
  int spawned_ = 0;

  // Time.
  long frame_ = 0;
  double clock_ = 0, dt_ = 0, accumulator_ = 0, timeScale_ = 1, volume_ = 1;
  bool quit_ = false;

  // Sequences, in the order they were begun.
  std::vector<std::unique_ptr<Running>> sequences_;

  // Input.
  std::set<std::string, std::less<>> held_, down_, pressedOnly_;
  std::vector<std::function<void()>> queued_;  // input given between frames, applied in the next step 1
  bool inInput_ = false;
  std::set<Key> keysDown_;
  std::optional<std::pair<float, float>> click_;
  bool cursorVisible_ = true;
  CursorLock cursorLock_ = CursorLock::None;

  std::vector<TriggerReport> reports_;
  void recordAd(std::string request, nlohmann::json details);
  MemoryConsent ownConsent_;
  ConsentKeeper& consentKeeper_;
  std::unique_ptr<ScriptedMediation> mediation_;
  bool interstitialAvailable_ = false;
  ScriptedNetwork network_;
  ScriptedConsent consent_;
};

}  // namespace mk
