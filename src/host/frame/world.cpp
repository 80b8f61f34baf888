// The world's frame loop and what it does to the scene it holds: a frame's fixed order (and the
// edit mode's), hooks run in scene order, sequences begun, resumed and stopped, objects placed,
// changed and destroyed, and scenes started, loaded and opened again.
//
// Index of this file:
//   1. The acting component, a running sequence, construction
//   2. The frame
//   3. Hooks in scene order
//   4. Sequences
//   5. Objects
//   6. Scenes
#include "host/frame/world.h"

#include "host/level/bookkeeping.h"
#include "host/frame/due.h"
#include "host/level/loader.h"

#include "platform/component.h"
#include "platform/declare.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <cassert>
#include <utility>

namespace mk {

// ---------------------------------------------------------------------------------------------
// The acting component, a running sequence, construction

namespace {
// The component whose hook or sequence runs, for the log's lines, restored when it returns.
struct Acting {
  Acting(Component*& now, Component* c) : now(now), before(std::exchange(now, c)) {}
  ~Acting() { now = before; }
  Component*& now;
  Component* before;
};
}  // namespace

struct World::RunningSequence {
  Component* owner;
  std::string name;
  Sequence::Handle handle;
  std::uint64_t number = 0;  // its place in the order sequences were begun
  // Waiting for its wait to end; Running inside resume; Stopping when ended while it runs (it is
  // destroyed when it next suspends); Ended once destroyed, to be swept from the list.
  enum class State { Waiting, Running, Stopping, Ended } state = State::Waiting;
};

namespace {

const WorldOptions& checked(const WorldOptions& o) {
  auto within = [](const char* name, int v, int most) {
    if (v < 1 || v > most) throw std::invalid_argument(fmt::format("World: {} must be from 1 to {}, found {}", name, most, v));
  };
  within("fps", o.fps, WorldOptions::kMaxFps);
  within("screenWidth", o.screenWidth, WorldOptions::kMaxScreen);
  within("screenHeight", o.screenHeight, WorldOptions::kMaxScreen);
  within("guiPassesPerFrame", o.guiPassesPerFrame, WorldOptions::kMaxGuiPasses);
  return o;
}

}  // namespace

World::World(std::shared_ptr<const Game> game, Store& store, Recorder& recorder, WorldOptions options, ConsentKeeper* consent)
    : game_(std::move(game)),
      recorder_(recorder),
      options_(checked(options)),
      storeView_(store, *this),
      gui_(input_, options.screenWidth, options.screenHeight),
      consentKeeper_(consent ? *consent : ownConsent_),
      adNetwork_([this](std::string r, nlohmann::json d) { recordAd(std::move(r), std::move(d)); }),
      consentDialogs_([this](std::string r, nlohmann::json d) { recordAd(std::move(r), std::move(d)); }) {}

World::~World() {
  for (auto& r : sequences_)
    if (r->state != RunningSequence::State::Ended) r->handle.destroy();
  sequences_.clear();
  scene_.clear();
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::runFrame(const std::function<void()>& input) {
  inFrame_ = true;
  beginEvents();
  if (options_.editing) {
    runEditorFrame(input);
  } else {
    dt_ = timeScale_ / options_.fps;
    input_.beginFrame(input);  // 1
    playerActions();
    physicsSteps();     // 2
    frameHooks();       // 3
    resumeSequences();  // 4
    guiPasses();        // 5
    endOfFrame();       // 6
    clock_ += dt_;
    ++frame_;
  }
  lastFrameListed_ = events_.size();
  inFrame_ = false;
}

void World::physicsSteps() {
  accumulator_ += dt_;
  while (reached(accumulator_, kFixedStep)) {
    accumulator_ -= kFixedStep;
    runFirstFrames();
    eachComponent(Scene::Pass::PhysicsStep, [](Component& c) { c.onPhysicsStep(); });
    playerFrameworkStep();
    triggerReports_.clear();
    physics_.step(static_cast<float>(kFixedStep), triggerReports_);
    for (auto& r : triggerReports_) deliverTriggerReport(r);
  }
}

void World::frameHooks() {
  runFirstFrames();
  eachComponent(Scene::Pass::Frame, [](Component& c) { c.onFrame(); });
}

void World::resumeSequences() {
  // The sequences whose wait may have ended: those waiting for a frame and those whose seconds
  // have passed, resumed in the order they were begun. A wait changes only when its sequence is
  // resumed, and a resume can end others (seen at their turn) or begin new ones (whose waits never
  // end in the frame that began them, a wait of 0 resuming in the next), so these are every
  // sequence that is due in this step.
  std::vector<std::uint64_t>& due = sequencesDue_;
  due.clear();
  while (!secondsWaits_.empty() && reached(clock_, secondsWaits_.front().until)) {
    std::pop_heap(secondsWaits_.begin(), secondsWaits_.end(), SequenceWait::later);
    due.push_back(secondsWaits_.back().number);
    secondsWaits_.pop_back();
  }
  due.insert(due.end(), frameWaits_.begin(), frameWaits_.end());
  frameWaits_.clear();
  std::sort(due.begin(), due.end());
  for (const std::uint64_t n : due) {
    const auto it =
        std::lower_bound(sequences_.begin(), sequences_.end(), n, [](const auto& r, std::uint64_t x) { return r->number < x; });
    if (it == sequences_.end() || (*it)->number != n) continue;  // ended and swept
    RunningSequence& r = **it;
    if (r.state != RunningSequence::State::Waiting) continue;
    auto& p = r.handle.promise();
    if (frame_ > p.afterFrame && (p.wait == WaitKind::Frame || (p.wait == WaitKind::Seconds && reached(clock_, p.until))))
      resume(r);
    else waitFor(r);  // begun in this frame: due in a later one
  }
  if (sequencesEnded_) std::erase_if(sequences_, [](const auto& r) { return r->state == RunningSequence::State::Ended; });
  sequencesEnded_ = false;
}

void World::guiPasses() {
  runFirstFrames();
  for (int pass = 0; pass < options_.guiPassesPerFrame; ++pass) {
    gui_.beginPass();
    eachComponent(Scene::Pass::Gui, [](Component& c) { c.onGui(); });
  }
  if (gui_.takeChanged()) emit(GuiDrawn{gui_.taken()});
}

void World::endOfFrame() {
  std::vector<Removal> due;
  for (auto& [slot, r] : removals_)
    if (reached(clock_, r.due)) due.push_back(r);
  std::sort(due.begin(), due.end(), [](const Removal& a, const Removal& b) { return a.order < b.order; });
  for (auto& r : due)
    if (SceneObject* o = r.object.get()) removeNow(*o);
  std::erase_if(removals_, [](const auto& kv) { return !kv.second.object; });
  if (pendingReopen_) {
    reopenNow(std::move(*pendingReopen_));
  } else if (pendingLoad_) {
    const int index = *pendingLoad_;
    pendingLoad_.reset();
    loadNow(index);
  }
}

// The edit-mode frame: no physics steps, trigger reports, sequences or GUI passes, and a clock that
// stands still, so that what the author sees is the level as it is stored.
void World::runEditorFrame(const std::function<void()>& input) {
  dt_ = 0;
  input_.beginFrame(input);
  editorFrameHooks();
  editorDrawing();
  endOfFrame();
  ++frame_;
}

// Only components of classes that run in the editor were created (runCreationHooks), so only they
// take hooks here.
void World::editorFrameHooks() {
  runFirstFrames();
  eachComponent(std::nullopt, [](Component& c) { c.onEditorFrame(); });
}

void World::editorDrawing() {
  gizmos_.clear();
  eachComponent(std::nullopt, [this](Component& c) { c.onEditorDraw(gizmos_); });
  if (gizmos_.draws() != gizmosListed_) {
    gizmosListed_ = gizmos_.draws();
    emit(GizmosDrawn{gizmosListed_});
  }
}

// What was listed between two frames (the program's start, a scene the editor opened again) belongs
// to the frame that follows.
void World::beginEvents() {
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(lastFrameListed_));
  lastFrameListed_ = 0;
  recorder_.setFrame(frame_, realTime(), clock_);
}

void World::emit(FrameEvent e) {
  recorder_.record(e);
  events_.push_back(std::move(e));
}

void World::report(StateReport r) {
  std::visit([this](auto& x) { emit(std::move(x)); }, r);
}

// ---------------------------------------------------------------------------------------------
// Hooks in scene order

template <class F>
void World::eachComponent(std::optional<Scene::Pass> pass, F&& f) {
  // Kept for the pass: hooks may create objects, which makes the scene a new order and leaves this
  // one as it is; nothing is removed before the end of the frame.
  const std::shared_ptr<const Scene::Order> order = scene_.order();
  const std::vector<Component*>& list = order->all;
  const std::vector<std::uint32_t>* next = pass ? &order->next(*pass) : nullptr;
  const std::size_t n = list.size();
  // A pass visits the components with its hook and those whose first frame may be due: meeting one
  // of those runs its first frame in its place in the order, and the base class's hook does nothing.
  // The editor's hooks visit every component (only the editor's classes were created).
  std::size_t due = 0;                        // the next such place at or after the last looked from
  std::uint64_t dueAsOf = ~std::uint64_t{0};  // the creations it was looked for after
  for (std::size_t i = 0; i < n; ++i) {
    if (next) {
      std::size_t to = (*next)[i];
      if (unstarted_ > 0) {
        if (dueAsOf != creations_ || due < i) {
          due = nextUnstarted(order, i);
          dueAsOf = creations_;
        }
        to = std::min(to, due);
      }
      if ((i = to) >= n) break;
    }
    Component* c = list[i];
    if (!Bookkeeping::created(*c) || !c->object().active()) continue;
    if (!Bookkeeping::firstFrameDone(*c) && !runFirstFrameIfDue(*c)) continue;
    const Acting acting(actingNow_, c);
    f(*c);
  }
}

std::size_t World::nextUnstarted(const std::shared_ptr<const Scene::Order>& order, std::size_t from) {
  UnstartedPlaces& u = unstartedPlaces_;
  if (u.order != order || u.creations != creations_) {
    // Components whose first frame has run since are found again; meeting them does nothing.
    u.order = order;
    u.creations = creations_;
    u.places.clear();
    const std::vector<Component*>& list = order->all;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (Bookkeeping::created(*list[i]) && !Bookkeeping::firstFrameDone(*list[i]))
        u.places.push_back(static_cast<std::uint32_t>(i));
  }
  const auto it = std::lower_bound(u.places.begin(), u.places.end(), from);
  return it == u.places.end() ? order->all.size() : *it;
}

bool World::runFirstFrameIfDue(Component& c) {
  if (!Bookkeeping::created(c) || !c.object().active()) return false;
  if (bool& done = Bookkeeping::firstFrameDone(c); !done) {
    done = true;
    --unstarted_;
    const Acting acting(actingNow_, &c);
    c.onFirstFrame();
  }
  return c.object().active();
}

void World::runFirstFrames() {
  while (!awaitingFirstFrame_.empty()) {
    auto batch = std::move(awaitingFirstFrame_);
    awaitingFirstFrame_.clear();
    for (auto& [ref, c] : batch)
      if (ref) runFirstFrameIfDue(*c);
  }
}

void World::deliverTriggerReport(const TriggerReport& r) {
  auto call = [&](SceneObject& target, Collider& other) {
    // The object's components as they were when the report came (a hook may add to them).
    std::vector<Component*>& comps = reportedTo_;
    comps.clear();
    for (auto& c : target.components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!runFirstFrameIfDue(*c)) continue;
      const Acting acting(actingNow_, c);
      switch (r.kind) {
        case TriggerReport::Kind::Enter: c->onTriggerEnter(other); break;
        case TriggerReport::Kind::Stay: c->onTriggerStay(other); break;
        case TriggerReport::Kind::Leave: c->onTriggerLeave(other); break;
      }
    }
  };
  call(r.trigger->object(), *r.other);
  call(r.other->object(), *r.trigger);
}

// ---------------------------------------------------------------------------------------------
// Sequences

void World::beginSequence(Component& owner, Sequence s, std::string name) {
  if (!s.handle() || options_.editing) return;  // edit mode runs no timed sequence
  if (!owner.object().active()) {
    log(LogLevel::Warning, fmt::format("sequence '{}' not begun: object '{}' is inactive", name, owner.object().id()));
    return;
  }
  auto r = std::make_unique<RunningSequence>();
  r->owner = &owner;
  r->name = std::move(name);
  r->handle = s.release();
  r->handle.promise().host = this;
  r->number = sequencesBegun_++;
  RunningSequence& ref = *r;
  sequences_.push_back(std::move(r));
  resume(ref);
}

void World::resume(RunningSequence& r) {
  using State = RunningSequence::State;
  assert(r.state == State::Waiting);
  r.state = State::Running;
  r.handle.promise().wait = WaitKind::None;
  {
    const Acting acting(actingNow_, r.owner);
    r.handle.resume();
  }
  if (r.state == State::Stopping || r.handle.done()) {
    r.handle.destroy();
    r.state = State::Ended;
    sequencesEnded_ = true;
    return;
  }
  r.state = State::Waiting;
  waitFor(r);
}

void World::waitFor(RunningSequence& r) {
  const auto& p = r.handle.promise();
  if (p.wait == WaitKind::Frame) {
    frameWaits_.push_back(r.number);
  } else if (p.wait == WaitKind::Seconds) {
    secondsWaits_.push_back({p.until, r.number});
    std::push_heap(secondsWaits_.begin(), secondsWaits_.end(), SequenceWait::later);
  }
}

void World::endSequence(RunningSequence& r) {
  using State = RunningSequence::State;
  if (r.state == State::Ended || r.state == State::Stopping) return;
  sequencesEnded_ = true;  // its wait is dropped when it comes up
  if (r.state == State::Running) {
    r.state = State::Stopping;
    return;
  }
  r.handle.destroy();
  r.state = State::Ended;
}

void World::stopSequences(Component& owner, std::string_view name) {
  for (auto& r : sequences_)
    if (r->owner == &owner && r->name == name) endSequence(*r);
}

void World::stopAllSequences(Component& owner) {
  for (auto& r : sequences_)
    if (r->owner == &owner) endSequence(*r);
}

// ---------------------------------------------------------------------------------------------
// Objects

void World::place(SceneObject& o) {
  scene_.addRoot(o);
  joinScene(o);
  Bookkeeping::refreshActive(o);
}

void World::joinScene(SceneObject& root) {
  // Scene order, so that the physics world reports pairs in it.
  forEachInTrees({&root}, [this](SceneObject& s) {
    Bookkeeping::inScene(s) = true;
    if (s.collider()) physics_.add(*s.collider());
  });
  scene_.orderChanged();
}

void World::activationChanged(SceneObject& o, bool wasActive) {
  if (wasActive) {
    scene_.indexRemove(o, o.tag());
    for (auto& c : o.components()) stopAllSequences(*c);
    return;
  }
  scene_.indexAdd(o);
  runCreationHooks(o);
}

void World::runCreationHooks(SceneObject& o) {
  std::vector<Component*> comps;
  for (auto& c : o.components()) comps.push_back(c.get());
  for (Component* c : comps) {
    if (Bookkeeping::created(*c) || !o.active()) continue;
    if (options_.editing && !c->classInfo().runsInEditor) continue;  // never created, so never hooked
    Bookkeeping::created(*c) = true;
    ++unstarted_;
    ++creations_;
    awaitingFirstFrame_.emplace_back(o.ref(), c);
    const Acting acting(actingNow_, c);
    c->onCreate();
  }
}

void World::tagChanged(SceneObject& o, const std::string& oldTag) { scene_.tagChanged(o, oldTag); }
void World::hierarchyChanged(SceneObject& o) { scene_.hierarchyChanged(o); }
void World::moved(SceneObject& o) { physics_.moved(o); }
int World::countWithTag(std::string_view tag) const { return scene_.countWithTag(tag); }
std::vector<SceneObject*> World::findWithTag(std::string_view tag) const { return scene_.findWithTag(tag); }
SceneObject* World::findById(std::string_view id) const { return scene_.findById(id); }

void World::destroy(SceneObject& o, double delay) {
  const double due = clock_ + std::max(0.0, delay);
  auto [it, fresh] = removals_.try_emplace(o.slot(), Removal{o.ref(), due, removalsAsked_++});
  // A later request never postpones an earlier one.
  if (!fresh) it->second.due = std::min(it->second.due, due);
  Bookkeeping::markRemoval(o);
}

void World::removeNow(SceneObject& root) {
  std::vector<SceneObject*> subtree = subtreeOf(root);
  emit(Destroyed{root.id()});
  for (SceneObject* s : subtree)
    for (auto& c : s->components()) stopAllSequences(*c);
  for (SceneObject* s : subtree)
    for (auto& c : s->components())
      if (Bookkeeping::created(*c)) {
        const Acting acting(actingNow_, c.get());
        c->onRemove();
      }
  // The tree leaves its parent with its own flag off, so the detach can only deactivate it: an
  // object under an inactive parent must not become active, indexed and created on its way out.
  Bookkeeping::initActiveSelf(root, false);
  if (root.parent()) root.setParent(nullptr, false);
  Bookkeeping::refreshActive(root);
  // A destroy hook may have moved objects in or out of the tree, or begun a sequence of its own.
  subtree = subtreeOf(root);
  for (SceneObject* s : subtree) {
    for (auto& c : s->components()) {
      stopAllSequences(*c);
      if (Bookkeeping::created(*c) && !Bookkeeping::firstFrameDone(*c)) --unstarted_;
    }
    scene_.indexRemove(*s, s->tag());
    if (s->collider()) physics_.remove(*s->collider());
    removals_.erase(s->slot());
  }
  std::erase_if(awaitingFirstFrame_,
                [&](auto& p) { return std::find(subtree.begin(), subtree.end(), p.first.get()) != subtree.end(); });
  scene_.erase(subtree);
}

SceneObject* World::instantiate(const SceneObject& original, Vec3 position, Quat rotation) {
  // A template that copies itself whenever it is copied would fill the machine: past the bound a
  // copy is refused, and the first refusal of a scene says so.
  const std::size_t adding = subtreeOf(const_cast<SceneObject&>(original)).size();
  if (scene_.objectCount() + adding > kMaxSceneObjects) {
    if (!objectBoundReported_)
      log(LogLevel::Error, fmt::format("Scene '{}' holds {} objects: a copy of '{}' would pass the {} a scene may hold, "
                                       "so it was not made (nor any later one)",
                                       sceneName_, scene_.objectCount(), original.id(), kMaxSceneObjects));
    objectBoundReported_ = true;
    return nullptr;
  }
  SceneObject& root = scene_.copy(original, copiesMade_);
  root.setPosition(position);
  root.setRotation(rotation);
  emit(Spawned{root.id(), original.id()});
  place(root);
  return &root;
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::start(std::string_view sceneName) {
  const int index = game_->indexOf(sceneName);
  if (index < 0) throw InputError(game_->file.string(), "", fmt::format("no scene named '{}' in the game", sceneName));
  loadNow(index, true);
}

void World::start(int buildIndex) { loadNow(buildIndex, true); }

void World::reopen(std::shared_ptr<const Game> game, int buildIndex, bool editing) {
  Reopening r{std::move(game), buildIndex, editing};
  if (inFrame_ && editing != options_.editing) {
    pendingReopen_ = std::move(r);
    return;
  }
  reopenNow(std::move(r));
}

void World::reopenNow(Reopening r) {
  pendingLoad_.reset();
  pendingReopen_.reset();
  clearScene();  // the old scene leaves under the mode it was played in
  game_ = std::move(r.game);
  options_.editing = r.editing;
  gizmos_.clear();
  loadNow(r.buildIndex);
}

void World::loadScene(std::string_view name) {
  const int index = game_->indexOf(name);
  if (index < 0) {
    log(LogLevel::Error, fmt::format("Scene '{}' is not in the game's scene list", name));
    return;
  }
  pendingLoad_ = index;
}

void World::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(game_->scenes.size())) {
    log(LogLevel::Error, fmt::format("Scene with build index {} is not in the game's scene list", buildIndex));
    return;
  }
  pendingLoad_ = buildIndex;
}

void World::clearScene() {
  while (!scene_.roots().empty()) removeNow(*scene_.roots().back());
  for (auto& r : sequences_) endSequence(*r);
  // A scene is cleared between frames, never from inside a sequence: every one has ended now.
  assert(std::all_of(sequences_.begin(), sequences_.end(), [](const auto& r) { return r->state == RunningSequence::State::Ended; }));
  std::erase_if(sequences_, [](const auto& r) { return r->state == RunningSequence::State::Ended; });
  sequencesEnded_ = false;
  secondsWaits_.clear();
  frameWaits_.clear();
  scene_.clear();
  removals_.clear();
  awaitingFirstFrame_.clear();
  unstarted_ = 0;
  unstartedPlaces_ = {};
  objectBoundReported_ = false;
  framework_.reset();
  physics_.clear();
}

void World::loadNow(int buildIndex, bool programStart) {
  clearScene();
  const SceneFile& f = game_->scenes.at(buildIndex);
  sceneIndex_ = buildIndex;
  sceneName_ = f.name;
  emit(SceneLoaded{f.name, buildIndex});
  // At the program's start the scene checking built is taken as it stands, so it is built once.
  std::vector<SceneObject*> built;
  if (programStart) built = takeBuiltScene(*game_, buildIndex, scene_);
  if (built.empty()) built = buildScene(scene_, f);
  // Every object exists before the first creation hook runs.
  for (SceneObject* o : built) scene_.addRoot(*o);
  for (SceneObject* o : built) joinScene(*o);
  // The whole scene is active before the first creation hook, so tag searches made there see every
  // object; one that a creation hook deactivates before its turn is not created.
  forEachInTrees(built, [this](SceneObject& o) {
    Bookkeeping::initActiveInHierarchy(o);
    if (o.active()) scene_.indexAdd(o);
  });
  forEachInTrees(built, [this](SceneObject& o) {
    if (o.active()) runCreationHooks(o);
  });
  if (!options_.editing) startPlayerFramework();
}

}  // namespace mk
