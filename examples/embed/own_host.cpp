// The game's components in a host of our own, as a shipping engine hosts them: everything they reach
// of their surroundings is mk::Host (platform/host.h), and this file implements all of it, most of it
// in a line. It links missionkit::game and missionkit::platform only, not missionkit::host (of the
// host it takes one header, host/level/bookkeeping.h: what only the scene may keep of objects and components).
//
// The scene is made in code, as an engine's own level format would make it: two ammunition crates
// (`AmmoCollect`, taken by standing at one and holding "Use") wired to an `AmmoMission` counter that
// shows the count taken and, once no crate is left, switches on the exit. The engine walks the player
// past both crates with "Use" held until the exit is on.
#include "host/level/bookkeeping.h"
#include "platform/declare.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "platform/version.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using mk::Component;
using mk::SceneObject;
// What only the scene keeps of its objects and components (which are created, which have had their
// first frame): an engine that hosts the components keeps it through here, as our own host does.
using Keep = mk::Bookkeeping;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// What the engine must give. Each group is one subsystem of the engine: time, scenes, objects,
// timed sequences, input, audio, GUI, store, system, physics, player framework, ads, bookkeeping.
class EngineHost final : public mk::Host, private mk::SceneKeeper {
 public:
  static constexpr double kFrame = 1.0 / 60;
  ~EngineHost() override {
    for (auto& r : sequences_) r.handle.destroy();
  }

  // ---- Building the scene (the engine's own loader would do this from its level files) ----

  SceneObject& create(const std::string& id, mk::Vec3 position, const std::string& tag = "Untagged", bool active = true) {
    objects_.push_back(Keep::make(*this, *this, id));
    SceneObject& o = *objects_.back();
    o.setTag(tag);
    o.setPosition(position);
    Keep::initActiveSelf(o, active);
    return o;
  }
  // A component is made through the registry, so it knows its class (fields, operations).
  Component& add(SceneObject& o, std::string_view className) {
    const mk::ClassInfo* info = mk::Registry::instance().find(className);
    if (!info) throw std::runtime_error(fmt::format("no component class '{}'", className));
    Component& c = o.addComponent(mk::Registry::instance().make(*info));
    Keep::attach(c, o, *info);
    return c;
  }
  // A configured field set through the class's declaration, by its level-data name.
  template <class T>
  static T& field(Component& c, std::string_view name) {
    const mk::FieldInfo* f = c.classInfo().field(name);
    if (!f) throw std::runtime_error(fmt::format("{} has no field '{}'", c.classInfo().name, name));
    return *static_cast<T*>(f->address(c));
  }
  // Every object placed: active in the hierarchy, then the creation hooks of the active ones.
  void place() {
    for (auto& o : objects_) Keep::initActiveInHierarchy(*o);
    for (auto& o : objects_)
      if (o->active()) created(*o);
  }

  // ---- The engine's frame, in the order the components expect ----

  void runFrame(const std::function<void()>& input) {
    buttonsDown_.clear();
    if (input) input();
    firstFrames();
    physicsStep();
    each([](Component& c) { c.onFrame(); });
    resumeSequences();
    each([](Component& c) { c.onGui(); });
    removals();
    clock_ += kFrame * timeScale_;
    ++frame_;
  }
  void holdButton(const std::string& b) { held_.insert(b); }

  // ---- mk::Host ----

  double clock() const override { return clock_; }
  double deltaTime() const override { return kFrame * timeScale_; }
  double fixedDeltaTime() const override { return kFrame; }
  long frame() const override { return frame_; }
  double timeScale() const override { return timeScale_; }
  void setTimeScale(double s) override { timeScale_ = s; }
  double volume() const override { return volume_; }
  void setVolume(double v) override { volume_ = v; }

  // This engine has one scene; a game with several loads the requested one at the frame's end.
  void loadScene(std::string_view name) override { say(fmt::format("load scene {}", name)); }
  void loadScene(int index) override { say(fmt::format("load scene #{}", index)); }
  int activeSceneIndex() const override { return 0; }
  std::string activeSceneName() const override { return "crates"; }

  int countWithTag(std::string_view tag) const override { return static_cast<int>(findWithTag(tag).size()); }
  std::vector<SceneObject*> findWithTag(std::string_view tag) const override {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
      if (o->active() && !o->removalPending() && o->tag() == tag) out.push_back(o.get());
    return out;
  }
  SceneObject* findById(std::string_view id) const override {
    for (auto& o : objects_)
      if (o->id() == id) return o.get();
    return nullptr;
  }
  void destroy(SceneObject& o, double delay) override { removals_.push_back({o.ref(), clock_ + delay}); }
  SceneObject* instantiate(const SceneObject&, mk::Vec3, mk::Quat) override { return nullptr; }  // no templates here

  // A sequence runs at once up to its first wait; the frame resumes it once the wait is over.
  void beginSequence(Component& owner, mk::Sequence s, std::string name) override {
    auto h = s.release();
    h.promise().host = this;
    h.resume();
    if (h.done()) h.destroy();
    else sequences_.push_back({&owner, std::move(name), h, frame_});
  }
  // A stopped sequence is only marked: it may be the one running now. The frame sweeps it away.
  void stopSequences(Component& owner, std::string_view name) override {
    for (auto& r : sequences_)
      if (r.owner == &owner && r.name == name) r.stopped = true;
  }
  void stopAllSequences(Component& owner) override {
    for (auto& r : sequences_)
      if (r.owner == &owner) r.stopped = true;
  }

  bool buttonHeld(std::string_view b) const override { return held_.contains(std::string(b)); }
  bool buttonDown(std::string_view b) const override { return buttonsDown_.contains(std::string(b)); }
  bool keyDown(mk::Key) const override { return false; }
  void setCursor(bool visible, mk::CursorLock) override { cursorVisible_ = visible; }
  bool cursorVisible() const override { return cursorVisible_; }

  void playSound(const SceneObject*, const mk::Sound& clip, float) override { say("sound " + clip.name); }
  void playAtPoint(const mk::Sound& clip, mk::Vec3 at, float) override {
    say(fmt::format("sound {} at ({}, {}, {})", clip.name, at.x, at.y, at.z));
  }

  mk::Gui& gui() override { return gui_; }
  mk::Store& store() override { return store_; }

  void log(mk::LogLevel, std::string_view line) override { say(fmt::format("log: {}", line)); }
  void openAddress(std::string_view address) override { say(fmt::format("open {}", address)); }
  void quit() override { say("quit"); }
  std::string setting(std::string_view) const override { return {}; }

  // This engine's physics is a bounds test, enough for trigger volumes; a real one is Bullet or PhysX.
  std::optional<mk::RayHit> raycast(mk::Vec3, mk::Vec3, float) override { return std::nullopt; }
  void ignoreCollision(mk::Collider&, mk::Collider&, bool) override {}

  SceneObject* mainCamera() const override { return nullptr; }
  void playPositional(const mk::PositionalSound& s) override { playAtPoint(s.clip, s.position, s.volume); }
  SceneObject* poolRoot() override { return nullptr; }

  mk::AdMediation& mediation() override { return ads_; }
  mk::AdNetwork& adNetwork() override { return ads_; }
  mk::ConsentDialogs& consentDialogs() override { return ads_; }

  // An object became active or inactive: the first activation runs the creation hooks, a
  // deactivation ends the sequences of its components (its children are told one by one).
  void activationChanged(SceneObject& o, bool wasActive) override {
    if (!wasActive && o.active()) created(o);
    if (wasActive && !o.active())
      for (auto& c : o.components()) stopAllSequences(*c);
  }
  void tagChanged(SceneObject&, const std::string&) override {}  // tags are searched, not indexed, here
  void hierarchyChanged(SceneObject&) override {}
  // The platform's own objects say when their state changed (an object switched on or off, a UI
  // text, an animator's parameter): an engine updates its own UI and animation from these.
  void report(mk::StateReport r) override {
    std::visit(Overloaded{
                   [&](const mk::Activated& a) { say("on:  " + a.id); }, [&](const mk::Deactivated& d) { say("off: " + d.id); },
                   [&](const mk::TextChanged& t) { say(fmt::format("text of {}: \"{}\"", t.id, t.text)); },
                   [](const auto&) {},  // buttons, images, animator parameters
               },
               r);
  }

 private:
  struct Running {
    Component* owner;
    std::string name;
    mk::Sequence::Handle handle;
    long begun;  // a wait never ends in the frame that began it
    bool stopped = false;
  };
  struct Removal {
    mk::ObjectRef object;
    double due;
  };
  // The outside advertising components: an engine without ads answers "not ready" and shows nothing.
  struct NoAds final : mk::AdMediation, mk::AdNetwork, mk::ConsentDialogs {
    void initialize() override {}
    void showInterstitial(std::function<void()> completed) override {
      if (completed) completed();
    }
    void setUserConsent(bool) override {}
    void initialize(std::string_view, bool) override {}
    bool isReady(std::string_view) override { return false; }
    void show(std::string_view) override {}
    void addListener(mk::AdListener*) override {}
    void removeListener(mk::AdListener*) override {}
    std::shared_ptr<mk::ConsentDialog> create() override { return std::make_shared<mk::ConsentDialog>(); }
    void show(std::shared_ptr<mk::ConsentDialog>, std::function<void()> closed) override { closed(); }
  };
  // The GUI pass draws nothing in this engine; its screen is 1280x720.
  struct NoGui final : mk::Gui {
    int width() const override { return 1280; }
    int height() const override { return 720; }
    void label(mk::Rect, std::string_view, const mk::TextStyle*) override {}
    void box(mk::Rect, std::string_view, const mk::TextStyle*) override {}
    bool button(mk::Rect, std::string_view, const mk::TextStyle*) override { return false; }
    void texture(mk::Rect, const mk::Picture&) override {}
    mk::Color color() const override { return color_; }
    void setColor(mk::Color c) override { color_ = c; }
    mk::Color color_;
  };
  struct Settings final : mk::Store {
    bool has(std::string_view k) const override { return values.contains(std::string(k)); }
    int getInt(std::string_view k, int fallback) const override {
      auto it = values.find(std::string(k));
      return it == values.end() ? fallback : it->second;
    }
    void setInt(std::string_view k, int v) override { values[std::string(k)] = v; }
    std::map<std::string, int> values;
  };

  void say(const std::string& line) const { std::cout << fmt::format("frame {:3}  {}\n", frame_, line); }

  // Hooks go to the components of active objects, in the scene's order, over a copy of the list.
  template <class F>
  void each(F&& f) {
    std::vector<Component*> all;
    for (auto& o : objects_)
      if (o->active() && !o->removalPending())
        for (auto& c : o->components())
          if (Keep::created(*c) && Keep::firstFrameDone(*c)) all.push_back(c.get());
    for (auto* c : all)
      if (c->object().active()) f(*c);
  }
  void created(SceneObject& o) {
    for (auto& c : o.components())
      if (!Keep::created(*c)) {
        Keep::created(*c) = true;
        c->onCreate();
      }
    for (auto* child : o.children())
      if (child->active()) created(*child);
  }
  void firstFrames() {
    for (auto& o : objects_)
      if (o->active())
        for (auto& c : o->components())
          if (Keep::created(*c) && !Keep::firstFrameDone(*c)) {
            Keep::firstFrameDone(*c) = true;
            c->onFirstFrame();
          }
  }
  // Trigger volumes against the player's collider: enter, stay while they overlap, leave.
  void physicsStep() {
    SceneObject* player = findWithTag("Player").empty() ? nullptr : findWithTag("Player").front();
    if (!player || !player->collider()) return;
    const mk::Bounds p = mk::worldBounds(*player->collider());
    for (auto& o : objects_) {
      mk::Collider* v = o->collider();
      if (!v || !v->trigger() || o.get() == player) continue;
      const mk::Bounds b = mk::worldBounds(*v);
      const bool now =
          o->active() && v->enabled() && glm::all(glm::lessThanEqual(glm::abs(p.center - b.center), (p.size + b.size) / 2.0f));
      const bool was = touching_.contains(o.get());
      if (now) touching_.insert(o.get());
      else touching_.erase(o.get());
      if (!now && !was) continue;
      for (auto& c : o->components()) {
        if (!Keep::firstFrameDone(*c)) continue;
        if (now && !was) c->onTriggerEnter(*player->collider());
        else if (now) c->onTriggerStay(*player->collider());
        else c->onTriggerLeave(*player->collider());
      }
    }
  }
  // A wait ends in the first later frame whose clock has reached it (a frame wait: the next frame).
  void resumeSequences() {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {  // sequences begun meanwhile are appended
      const auto h = sequences_[i].handle;
      const auto& p = h.promise();
      const bool due = p.wait == mk::WaitKind::Seconds ? clock_ >= p.until - 1e-9 : frame_ > p.afterFrame;
      if (sequences_[i].stopped || sequences_[i].begun == frame_ || !due) continue;
      h.resume();
      if (h.done()) sequences_[i].stopped = true;
    }
    sweepSequences();
  }
  void sweepSequences() {
    std::erase_if(sequences_, [](Running& r) {
      if (r.stopped) r.handle.destroy();
      return r.stopped;
    });
  }
  // Objects whose removal is due leave at the end of the frame, with everything beneath them.
  void removals() {
    std::vector<SceneObject*> gone;
    for (auto& r : removals_)
      if (auto* o = r.object.get(); o && r.due <= clock_ + 1e-9) gone.push_back(o);
    std::erase_if(removals_, [&](const Removal& r) { return !r.object || r.due <= clock_ + 1e-9; });
    for (auto* o : gone) {
      if (!o->ref()) continue;  // beneath one removed already
      std::vector<SceneObject*> tree{o};
      for (std::size_t i = 0; i < tree.size(); ++i)
        for (auto* c : tree[i]->children()) tree.push_back(c);
      for (auto* t : tree) {
        Keep::markRemoval(*t);
        for (auto& c : t->components()) {
          stopAllSequences(*c);
          if (Keep::created(*c)) c->onRemove();
        }
        touching_.erase(t);
      }
      sweepSequences();
      say(fmt::format("removed {}", o->id()));
      o->setParent(nullptr, true);
      std::erase_if(objects_, [&](auto& p) { return std::find(tree.begin(), tree.end(), p.get()) != tree.end(); });
    }
  }

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Running> sequences_;
  std::vector<Removal> removals_;
  std::set<SceneObject*> touching_;
  std::set<std::string> held_, buttonsDown_;
  long frame_ = 0;
  double clock_ = 0, timeScale_ = 1, volume_ = 1;
  bool cursorVisible_ = true;
  NoAds ads_;
  NoGui gui_;
  Settings store_;
};

}  // namespace

int main() {
  mk::registerAllClasses();  // the game's component classes, by name
  std::cout << fmt::format("missionkit {}: the game's components in a host of our own\n", mk::kVersion);
  EngineHost engine;

  SceneObject& player = engine.create("player", {0, 1, 0}, "Player");
  auto capsule = std::make_unique<mk::Collider>();
  capsule->setShape(mk::Shape::Capsule);
  capsule->setRadius(0.4f);
  capsule->setHeight(1.8f);
  player.setCollider(std::move(capsule));
  SceneObject& exit = engine.create("exit", {12, 1, 0}, "Untagged", false);
  SceneObject& counter = engine.create("counter", {0, 0, 0});
  auto& text = static_cast<mk::Text&>(engine.add(counter, "Text"));  // the counter shows its count in it
  Component& mission = engine.add(counter, "AmmoMission");
  EngineHost::field<mk::ObjectRef>(mission, "ObjTrigger") = exit.ref();
  for (float x : {3.0f, 7.0f}) {
    SceneObject& crate = engine.create(fmt::format("crate{}", x), {x, 1, 0}, "Objective");
    auto box = std::make_unique<mk::Collider>();
    box->setSize({1, 2, 1});
    box->setTrigger(true);
    crate.setCollider(std::move(box));
    Component& pickup = engine.add(crate, "AmmoCollect");
    EngineHost::field<mk::Sound>(pickup, "ammoSound") = mk::Sound{"ammo.wav"};
    // The level data's wiring: taking a crate calls the counter's increment.
    EngineHost::field<mk::EventHook>(pickup, "onDie").listeners.push_back({counter.ref(), "AmmoMission", "SaveCivilian", {}});
  }
  engine.place();

  // The player walks along x at 4 units a second with "Use" held, until the exit is switched on.
  engine.holdButton("Use");
  for (long f = 0; f < 600; ++f) {
    engine.runFrame([&] { player.setPosition(player.position() + mk::Vec3{4 * EngineHost::kFrame, 0, 0}); });
    if (exit.active()) {
      std::cout << fmt::format("the exit is on after {} frames; the counter shows \"{}\"\n", f + 1, text.text());
      return text.text() == "2" ? 0 : 1;
    }
  }
  std::cout << "the exit never came on\n";
  return 1;
}
