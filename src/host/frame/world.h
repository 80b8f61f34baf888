#pragma once
// The host: one scene at a time and the frame loop (docs/architecture.md maps it), with the
// sequences it resumes. The scene itself is scene.h; the services components see are input.h, recording_gui.h, services.cpp,
// ads_glue.cpp and use_action.cpp; physics is physics_world.h.
#include "host/frame/frame_events.h"
#include "host/level/game.h"
#include "host/physics/physics_world.h"
#include "host/frame/input.h"
#include "host/frame/recorder.h"
#include "host/frame/recording_gui.h"
#include "host/level/scene.h"
#include "host/io/scripted_ads.h"
#include "platform/gizmos.h"
#include "platform/host.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace mk {

class Component;
struct PlayerFramework;  // src/host/player/framework.h
class Weapon;

// A warning or error line of the log, with where it was written: the frame, the scene and the
// object whose component was running (empty when none was: the runner's steps, a scene load).
struct LoggedLine {
  long frame = 0;
  std::string scene, object;
  LogLevel level = LogLevel::Warning;
  std::string line;
};

struct WorldOptions {
  // The bounds a world takes (a scenario's keys have the same): a frame rate of 0 would never end a
  // frame's wait, and a huge one or a huge screen would make a run that never finishes.
  static constexpr int kMaxFps = 1000, kMaxGuiPasses = 16, kMaxScreen = 16384;
  int fps = 60;                                 // 1 to kMaxFps
  int screenWidth = 1920, screenHeight = 1080;  // each 1 to kMaxScreen
  int guiPassesPerFrame = 2;                    // 1 to kMaxGuiPasses
  // The level author's view (edit mode): only classes that run in the editor get hooks,
  // nothing moves and the clock stands still.
  bool editing = false;
};

class World final : public Host, private SceneKeeper {
 public:
  static constexpr double kFixedStep = 0.02;
  // The most objects a scene may hold once copies are made (copies past it are refused).
  static constexpr std::size_t kMaxSceneObjects = 50000;

  // `consent` keeps the mediation layer's record of the user's consent across runs (in memory when null).
  // Options out of their bounds are refused (std::invalid_argument, naming the option).
  World(std::shared_ptr<const Game> game, Store& store, Recorder& recorder, WorldOptions options = {},
        ConsentKeeper* consent = nullptr);
  ~World() override;

  // Loads a scene at once (the program's start); later loads go through loadScene at the end of a frame.
  void start(std::string_view sceneName);
  void start(int buildIndex);
  // The level editor's: the scene at `buildIndex` of `game` (edited level data, or files read
  // again) replaces the current one, opened for editing or for play. The caller has checked that it
  // loads. It takes effect at once, except that a change of mode asked for inside a frame waits for
  // the frame's end, as a scene load does: a frame runs in one mode.
  void reopen(std::shared_ptr<const Game> game, int buildIndex, bool editing);
  // One frame, in the order docs/architecture.md maps (or its edit-mode frame). `input` runs in
  // step 1: the runner applies its due steps there.
  void runFrame(const std::function<void()>& input = {});
  // What the last frame did, in order (frame_events.h). What happens between two frames (the
  // program's start, the editor opening a scene again) is listed with the frame that follows.
  const FrameEvents& events() const { return events_; }
  // Lists an event among this frame's and writes it to the trace. The world lists its own; the
  // runner lists what its steps met.
  void emit(FrameEvent e);
  bool editing() const { return options_.editing; }
  // What the editor drawing hooks drew in the last edit-mode frame.
  const std::vector<GizmoDraw>& gizmos() const { return gizmos_.draws(); }
  // The last GUI pass of the last frame that drew something new.
  const std::vector<GuiDraw>& lastGuiPass() const { return gui_.taken(); }
  bool quitRequested() const { return quit_; }
  // The warning and error lines logged so far (the first kMaxLogged of them) and how many there were.
  static constexpr std::size_t kMaxLogged = 1000;
  const std::vector<LoggedLine>& notableLog() const { return notableLog_; }
  long notableLogCount() const { return notableLogCount_; }

  const Game& game() const { return *game_; }
  const std::shared_ptr<const Game>& gameShared() const { return game_; }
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
  // The player framework's state in this scene: its navigation and its enemies' chases (null in
  // edit mode and before a scene is loaded).
  PlayerFramework* playerFramework() { return framework_.get(); }
  // The player framework's share of a frame's step 1, once the input is in: what the player's own
  // buttons do (src/host/player/): the use action the moment "Use" goes down, the weapons' shots
  // while "Fire" is held.
  void playerActions();
  bool cursorVisible() const override { return cursorVisible_; }
  CursorLock cursorLock() const { return cursorLock_; }

  // Objects of the current scene.
  Scene& scene() { return scene_; }
  const std::vector<SceneObject*>& roots() const { return scene_.roots(); }
  std::size_t objectCount() const { return scene_.objectCount(); }
  SceneObject& createObject(std::string id, SceneObject* parent = nullptr) { return scene_.createObject(std::move(id), parent); }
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
  AdNetwork& adNetwork() override { return adNetwork_; }
  ConsentDialogs& consentDialogs() override { return consentDialogs_; }
  void setInterstitialAvailable(bool on);
  void report(StateReport r) override;

  // The outside components as the runner drives them. The mediation layer is made on first use.
  ScriptedMediation& scriptedMediation();
  ScriptedNetwork& scriptedNetwork() { return adNetwork_; }
  ScriptedConsent& scriptedConsent() { return consentDialogs_; }

 private:
  // What the scene's objects report of their changes.
  void activationChanged(SceneObject& o, bool wasActive) override;
  void tagChanged(SceneObject& o, const std::string& oldTag) override;
  void hierarchyChanged(SceneObject& o) override;
  void moved(SceneObject& o) override;

  struct RunningSequence;
  // The stored settings as components see them: every change is listed.
  class ListedStore final : public Store {
   public:
    ListedStore(Store& inner, World& world) : inner_(inner), world_(world) {}
    bool has(std::string_view key) const override { return inner_.has(key); }
    int getInt(std::string_view key, int fallback) const override { return inner_.getInt(key, fallback); }
    void setInt(std::string_view key, int value) override;

   private:
    Store& inner_;
    World& world_;
  };

  // The player framework's part of a scene load and of each physics step, before the physics world
  // moves bodies: the player kept on the ground and out of solids, the enemies' chase
  // (src/host/player/framework.cpp).
  void startPlayerFramework();
  void playerFrameworkStep();
  // The player framework's weapons (src/host/player/weapon.cpp).
  void fireWeapons();
  void shoot(Weapon& w);

  // The steps of one frame.
  void beginEvents();
  void physicsSteps();
  void frameHooks();
  void resumeSequences();
  void guiPasses();
  void endOfFrame();
  // The edit-mode frame's own steps.
  void runEditorFrame(const std::function<void()>& input);
  void editorFrameHooks();
  void editorDrawing();

  template <class F>
  void eachComponent(std::optional<Scene::Pass> pass, F&& f);  // active, created components in scene order
  // The first place at or after `from` in `order` of a component created whose first frame has not
  // run (the order's size when there is none).
  std::size_t nextUnstarted(const std::shared_ptr<const Scene::Order>& order, std::size_t from);
  void runFirstFrames();
  // Runs the component's first-frame hook when it is due; returns whether it may take a hook now.
  bool runFirstFrameIfDue(Component& c);
  void deliverTriggerReport(const TriggerReport& r);
  void resume(RunningSequence& r);
  void waitFor(RunningSequence& r);  // keeps its wait, if it has one, for resumeSequences
  void endSequence(RunningSequence& r);
  void joinScene(SceneObject& root);      // a built tree joins the scene and the physics world
  void runCreationHooks(SceneObject& o);  // creation hooks of the components not yet created
  void removeNow(SceneObject& root);
  void clearScene();
  void loadNow(int buildIndex, bool programStart = false);
  struct Reopening {
    std::shared_ptr<const Game> game;
    int buildIndex;
    bool editing;
  };
  void reopenNow(Reopening r);

  std::shared_ptr<const Game> game_;
  Recorder& recorder_;
  // Made and deleted by the player framework, which knows its type.
  std::unique_ptr<PlayerFramework, void (*)(PlayerFramework*)> framework_{nullptr, [](PlayerFramework*) {}};
  WorldOptions options_;
  PhysicsWorld physics_;
  ListedStore storeView_;
  VirtualInput input_;
  RecordingGui gui_;
  Gizmos gizmos_;
  std::vector<GizmoDraw> gizmosListed_;  // the draws the last gizmo event listed
  FrameEvents events_;
  std::size_t lastFrameListed_ = 0;  // how many of them the last frame listed (the rest came after it)

  // Scene.
  std::string sceneName_;
  int sceneIndex_ = -1;
  Scene scene_{*this, *this};
  std::vector<std::pair<ObjectRef, Component*>> awaitingFirstFrame_;  // created, first frame still to come
  std::size_t unstarted_ = 0;    // components created whose first frame has not run, queued or not
  std::uint64_t creations_ = 0;  // components created so far
  // Where in an order the components created but not yet started were when last looked for.
  struct UnstartedPlaces {
    std::shared_ptr<const Scene::Order> order;
    std::uint64_t creations = 0;
    std::vector<std::uint32_t> places;
  } unstartedPlaces_;
  struct Removal {
    ObjectRef object;
    double due;           // the clock when it is due
    std::uint64_t order;  // removals due together go in the order they were asked for
  };
  std::map<std::uint32_t, Removal> removals_;  // by slot
  std::uint64_t removalsAsked_ = 0;
  std::optional<int> pendingLoad_;
  std::optional<Reopening> pendingReopen_;
  bool inFrame_ = false;
  int copiesMade_ = 0;
  bool objectBoundReported_ = false;  // in this scene

  // Time.
  long frame_ = 0;
  double clock_ = 0, dt_ = 0, accumulator_ = 0, timeScale_ = 1, volume_ = 1;
  bool quit_ = false;
  Component* actingNow_ = nullptr;  // whose hook or sequence runs
  std::vector<LoggedLine> notableLog_;
  long notableLogCount_ = 0;

  // Sequences, in the order they were begun.
  std::vector<std::unique_ptr<RunningSequence>> sequences_;
  // Their waits, each sequence's last one, by the number it was begun with (an ended sequence's
  // wait is dropped when it comes up): seconds waits by when they end, the earliest first.
  struct SequenceWait {
    double until;
    std::uint64_t number;
    static bool later(const SequenceWait& a, const SequenceWait& b) {
      return a.until > b.until || (a.until == b.until && a.number > b.number);
    }
  };
  std::vector<SequenceWait> secondsWaits_;  // a heap
  std::vector<std::uint64_t> frameWaits_, sequencesDue_;
  std::uint64_t sequencesBegun_ = 0;
  bool sequencesEnded_ = false;  // one has ended since the list was last swept

  bool cursorVisible_ = true;
  CursorLock cursorLock_ = CursorLock::None;

  std::vector<TriggerReport> triggerReports_;  // of one physics step, delivered after it
  std::vector<Component*> reportedTo_;         // the components a report is being delivered to

  // Recording of what components ask of the outside.
  void recordSound(SoundPlayed played);
  void recordAd(std::string request, nlohmann::json details);

  // The outside advertising components.
  MemoryConsent ownConsent_;
  ConsentKeeper& consentKeeper_;
  std::unique_ptr<ScriptedMediation> mediation_;
  bool interstitialAvailable_ = false;
  ScriptedNetwork adNetwork_;
  ScriptedConsent consentDialogs_;
};

}  // namespace mk
