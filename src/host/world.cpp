/*
 * Runs a game scene frame by frame and records what happens in it. runFrame goes through input,
 * physics, frame hooks, sequences, GUI and end of frame in that fixed order, and the game clock
 * moves on only after the last. Hooks walk the components in scene order from a cached list that
 * changes to the tree mark as stale. Removals and scene changes asked for by hooks wait until the
 * end of the frame, so component pointers held during a walk stay valid. Loading builds the whole
 * scene first and only then runs its creation hooks.
 */
#include "host/world.h"

#include "host/loader.h"

#include "platform/animation.h"
#include "platform/component.h"
#include "platform/declare.h"
#include "platform/player.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>

namespace mk {

namespace {
// Slack for comparing sums of frame times. Ten additions of 0.1 give 0.9999999999999999, which a
// bare comparison with 1.0 would find too early, putting the step or wait off by a frame.
constexpr double kEpsilon = 1e-9;

nlohmann::json rectJson(Rect r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

// The GUI of the GUI pass: records what each pass draws and delivers a click to the first button under it.
class World::RecordingGui final : public Gui {
 public:
  explicit RecordingGui(World& w) : w_(w) {}
  int width() const override { return w_.options_.screenWidth; }
  int height() const override { return w_.options_.screenHeight; }
  void label(Rect r, std::string_view text, const TextStyle* style) override { draw("label", r, text, style); }
  void box(Rect r, std::string_view text, const TextStyle* style) override { draw("box", r, text, style); }
  bool button(Rect r, std::string_view text, const TextStyle* style) override {
    draw("button", r, text, style);
    // The click is used up by the first button containing it, so an overlapping button drawn
    // later, or the same button in a second pass of the frame, returns false.
    if (w_.click_ && r.contains(w_.click_->first, w_.click_->second)) {
      w_.click_.reset();
      return true;
    }
    return false;
  }
  void texture(Rect r, const Picture& picture) override {
    nlohmann::json d = {{"kind", "texture"}, {"rect", rectJson(r)}, {"picture", picture.name}};
    // The tint is written only when it differs from the default, so an entry without "color" was
    // drawn untinted.
    if (color_ != Color{}) d["color"] = {color_.r, color_.g, color_.b, color_.a};
    draws_.push_back(std::move(d));
  }
  Color color() const override { return color_; }
  void setColor(Color c) override { color_ = c; }

  // Resets the tint along with the list: a colour set by one component lasts for the components
  // after it in the pass, but not into the next pass.
  void beginPass() {
    draws_ = nlohmann::json::array();
    color_ = Color{};
  }
  nlohmann::json& draws() { return draws_; }

 private:
  void draw(const char* kind, Rect r, std::string_view text, const TextStyle* style) {
    nlohmann::json d = {{"kind", kind}, {"rect", rectJson(r)}, {"text", text}};
    if (color_ != Color{}) d["color"] = {color_.r, color_.g, color_.b, color_.a};
    // What a reader of the trace needs to tell two styles apart; the font file is an asset name.
    if (style)
      d["style"] = {{"fontSize", style->fontSize}, {"alignment", style->alignment},
                    {"color", {style->color.r, style->color.g, style->color.b, style->color.a}}};
    draws_.push_back(std::move(d));
  }
  World& w_;
  nlohmann::json draws_ = nlohmann::json::array();
  Color color_;
};

// One started coroutine and its owner. The owner is a plain pointer, which holds because removeNow
// stops a component's sequences before the component is deleted.
struct World::Running {
  Component* owner;
  std::string name;
  Sequence::Handle handle;
  bool running = false;
  // Set once the handle is destroyed, or while the body still runs to have resume destroy it
  // afterwards. A dead entry's handle must not be touched by anyone else; the entry itself stays
  // listed until the next sweep.
  bool dead = false;
};

World::World(std::shared_ptr<const Game> game, Store& store, Recorder& recorder, WorldOptions options,
             ConsentKeeper* consent)
    : game_(std::move(game)),
      recorder_(recorder),
      options_(options),
      storeView_(store, recorder),
      gui_owner_(std::make_unique<RecordingGui>(*this)),
      gui_(*gui_owner_),
      consentKeeper_(consent ? *consent : ownConsent_),
      network_([this](std::string r, nlohmann::json d) { recordAd(std::move(r), std::move(d)); }),
      consent_([this](std::string r, nlohmann::json d) { recordAd(std::move(r), std::move(d)); }) {
  // Done in the constructor, before start can build a scene.
  registerAllClasses();
}

World::~World() {
  // Dead entries have had their handle destroyed already, and a second destroy would be undefined
  // behaviour. Coroutines go before the objects, so locals in their frames are destroyed while the
  // scene still exists.
  for (auto& r : sequences_)
    if (!r->dead) r->handle.destroy();
  sequences_.clear();
  objects_.clear();
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::runFrame(const std::function<void()>& input) {
  // Game time per frame: a scale of 0.5 at 50 frames a second gives 0.01 s, and a scale of 0 stops
  // the clock while frames go on counting. Fixed here for the whole frame, so a hook's change of
  // scale takes effect in the next one.
  dt_ = timeScale_ / options_.fps;
  // Comes before the input step so that events recorded from there on carry this frame's number
  // and times.
  recorder_.setFrame(frame_, realTime(), clock_);
  applyInput(input);  // 1
  physicsSteps();     // 2
  frameHooks();       // 3
  resumeSequences();  // 4
  guiPasses();        // 5
  endOfFrame();       // 6
  clock_ += dt_;
  ++frame_;
}

// Ends last frame's presses, then applies the input queued since, then the caller's. A button
// pressed without being held is let go here, so it reads as held for exactly one frame; a click
// that met no button lapses.
void World::applyInput(const std::function<void()>& input) {
  for (auto& b : down_)
    if (pressedOnly_.count(b)) held_.erase(b);
  pressedOnly_.clear();
  down_.clear();
  keysDown_.clear();
  click_.reset();
  for (auto& q : queued_) q();
  queued_.clear();
  // While this flag is set, input() applies a change at once; otherwise it queues the change for
  // the next frame.
  inInput_ = true;
  if (input) input();
  inInput_ = false;
}

// Runs as many fixed steps as the game time gathered so far covers and carries the rest over: a
// frame lasting two and a half steps runs two and leaves half a step. A paused game adds nothing
// and so takes no step.
void World::physicsSteps() {
  accumulator_ += dt_;
  while (accumulator_ + kEpsilon >= kFixedStep) {
    accumulator_ -= kFixedStep;
    // Repeated for each step, since the hooks of the step before may have created objects.
    runFirstFrames();
    eachComponent([](Component& c) { c.onPhysicsStep(); });
    reports_.clear();
    physics_.step(static_cast<float>(kFixedStep), reports_);
    for (auto& r : reports_) deliver(r);
  }
}

void World::frameHooks() {
  runFirstFrames();
  eachComponent([](Component& c) { c.onFrame(); });
}

void World::resumeSequences() {
  // Sequences begun during this step are looked at too; a one-frame wait is never due in its own frame.
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    // The entry is held by pointer, so this reference survives a resumed sequence that starts
    // another and makes the vector grow.
    Running& r = *sequences_[i];
    if (r.dead || r.running) continue;
    auto& p = r.handle.promise();
    // Only waits for time or for a frame come due here. A frame wait noted in frame 7 is resumed
    // in frame 8. As the clock stands still in a paused game, waits in seconds do not end there,
    // while frame waits do.
    const bool due = (p.wait == WaitKind::Seconds && clock_ + kEpsilon >= p.until) ||
                     (p.wait == WaitKind::Frame && frame_ > p.afterFrame);
    if (due) resume(r);
  }
  // Swept only after the loop, as erasing inside it would shift entries under the index.
  std::erase_if(sequences_, [](const auto& r) { return r->dead; });
}

void World::guiPasses() {
  runFirstFrames();
  for (int pass = 0; pass < options_.guiPassesPerFrame; ++pass) {
    gui_owner_->beginPass();
    eachComponent([](Component& c) { c.onGui(); });
  }
  // Draws are cleared at the start of each pass, so the last pass is what is compared and kept. An
  // event is written only when the picture changed, so a still screen adds nothing to the trace.
  if (gui_owner_->draws() != recorder_.lastGui) {
    recorder_.lastGui = gui_owner_->draws();
    nlohmann::ordered_json e;
    e["draws"] = recorder_.lastGui;
    recorder_.event("gui", std::move(e));
  }
}

void World::endOfFrame() {
  // Gathered first, because removeNow erases from removals_ and would upset the loop over it. An
  // object may also go with its parent earlier in this list, hence the test of each reference
  // before use.
  std::vector<ObjectRef> due;
  for (auto& [slot, entry] : removals_)
    if (clock_ + kEpsilon >= entry.second) due.push_back(entry.first);
  for (auto& ref : due)
    if (SceneObject* o = ref.get()) removeNow(*o);
  std::erase_if(removals_, [](const auto& kv) { return !kv.second.first; });
  if (pendingLoad_) {
    const int index = *pendingLoad_;
    // Cleared before loading: a creation hook of the new scene may itself ask for a scene, and
    // that request must survive until the end of the next frame.
    pendingLoad_.reset();
    loadNow(index);
  }
}

// ---------------------------------------------------------------------------------------------
// Hooks in scene order

const std::vector<Component*>& World::ordered() const {
  if (orderDirty_) {
    ordered_.clear();
    // Children and roots are pushed in reverse, so the stack yields them in order: a root A with
    // children B and C, followed by a root D, comes out as A, B, C, D.
    std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      for (auto& c : o->components()) ordered_.push_back(c.get());
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    orderDirty_ = false;
  }
  return ordered_;
}

// Objects created by a hook get their turn in the next walk, not this one. Readiness is asked just
// before each call, so a component whose object was deactivated earlier in the walk is skipped.
template <class F>
void World::eachComponent(F&& f) {
  // A copy: hooks may create objects; nothing is removed before the end of the frame.
  const std::vector<Component*> list = ordered();
  for (Component* c : list)
    if (ready(*c)) f(*c);
}

// Tells whether a component may receive hooks, and runs its first-frame hook when that is still
// owed. The flag is set before the call so that the hook cannot be entered twice, and activity is
// asked again afterwards because the hook may deactivate its own object.
bool World::ready(Component& c) {
  if (!c.created || !c.object().active()) return false;
  if (!c.firstFrameDone) {
    c.firstFrameDone = true;
    c.onFirstFrame();
  }
  return c.object().active();
}

// Repeats until nothing is pending, since first-frame hooks may create objects with first frames
// of their own. The batch is moved out because such additions would invalidate a loop over the
// member. A component inactive at its turn leaves the queue and is served by ready() later.
void World::runFirstFrames() {
  while (!pendingFirst_.empty()) {
    auto batch = std::move(pendingFirst_);
    pendingFirst_.clear();
    for (auto& [ref, c] : batch)
      if (ref) ready(*c);
  }
}

// Tells both sides of a contact, the trigger's object first, each receiving the other's collider.
// The components are copied beforehand because a hook may add some to its object.
void World::deliver(const TriggerReport& r) {
  auto call = [&](SceneObject& target, Collider& other) {
    std::vector<Component*> comps;
    for (auto& c : target.components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!ready(*c)) continue;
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
  if (!s.handle()) return;
  // The handle has not been released at this point, so it remains with the Sequence argument and
  // no entry is made.
  if (!owner.object().active()) {
    log(LogLevel::Warning, fmt::format("sequence '{}' not begun: object '{}' is inactive", name, owner.object().id()));
    return;
  }
  auto r = std::make_unique<Running>();
  r->owner = &owner;
  r->name = std::move(name);
  // From here the entry owns the coroutine, and resume, kill or the destructor must destroy it.
  r->handle = s.release();
  r->handle.promise().host = this;
  Running& ref = *r;
  // Listed before it first runs, so that a stop call made from its own body finds it. The body
  // then runs up to its first wait inside this call, not in the next frame.
  sequences_.push_back(std::move(r));
  resume(ref);
}

void World::resume(Running& r) {
  r.running = true;
  // Clears the wait just served. A sequence that suspends without setting a new one stays at None
  // and is not due again in resumeSequences.
  r.handle.promise().wait = WaitKind::None;
  r.handle.resume();
  r.running = false;
  if (r.dead || r.handle.done()) {
    r.handle.destroy();
    r.dead = true;
  }
}

// Stops a sequence, even one that asks for it from its own body. Destroying a coroutine that is
// not suspended is undefined behaviour, so a running one is only marked and resume destroys it
// once control returns.
void World::kill(Running& r) {
  if (r.dead) return;
  if (r.running) {
    r.dead = true;  // destroyed when it next suspends
    return;
  }
  r.handle.destroy();
  r.dead = true;
}

// Stops all of the owner's sequences with this name, as several may share one. Entries are only
// marked here, not erased, so this can be called while resumeSequences is walking the list.
void World::stopSequences(Component& owner, std::string_view name) {
  for (auto& r : sequences_)
    if (r->owner == &owner && r->name == name) kill(*r);
}

void World::stopAllSequences(Component& owner) {
  for (auto& r : sequences_)
    if (r->owner == &owner) kill(*r);
}

// ---------------------------------------------------------------------------------------------
// Objects

SceneObject& World::createObject(std::string id, SceneObject* parent) {
  auto o = std::make_unique<SceneObject>(*this, std::move(id));
  SceneObject& ref = *o;
  ref.initActiveSelf(true);
  if (parent) ref.setParent(parent, false);
  // Stored and findable by id from here on, but not yet in the scene: no collider is registered
  // and no hook runs until place or loadNow takes the object in.
  objects_.emplace(&ref, std::move(o));
  byId_.emplace(ref.id(), &ref);
  return ref;
}

// Brings a finished tree into the scene. Activation comes last, so that colliders are registered
// and the tree is marked as in the scene by then.
void World::place(SceneObject& o) {
  if (!o.parent() && std::find(roots_.begin(), roots_.end(), &o) == roots_.end()) roots_.push_back(&o);
  enter(o);
  o.refreshActive();
}

void World::enter(SceneObject& root) {
  // Scene order, so that the physics world reports pairs in it.
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    s->inScene = true;
    if (s->collider()) physics_.add(*s->collider());
    for (auto it = s->children().rbegin(); it != s->children().rend(); ++it) stack.push_back(*it);
  }
  orderDirty_ = true;
}

// Deactivation takes the object out of the tag lists and ends its sequences for good; activating
// it again does not resume them. Activation creates only those components that were not created
// before.
void World::activationChanged(SceneObject& o, bool wasActive) {
  if (wasActive) {
    indexRemove(o, o.tag());
    for (auto& c : o.components()) stopAllSequences(*c);
    return;
  }
  indexAdd(o);
  create(o);
}

void World::create(SceneObject& o) {
  std::vector<Component*> comps;
  for (auto& c : o.components()) comps.push_back(c.get());
  for (Component* c : comps) {
    // Asked anew for each component: if the first one's creation hook deactivates the object, the
    // rest stay uncreated until it is next activated.
    if (c->created || !o.active()) continue;
    // Marked and queued before the hook runs, so a hook that switches its object off and on again
    // does not create the component twice.
    c->created = true;
    pendingFirst_.emplace_back(o.ref(), c);
    c->onCreate();
  }
}

// A tagIndex of 0 or more means the object is listed, at that position under its tag; -1 means it
// is not. That makes a repeated add or remove harmless.
void World::indexAdd(SceneObject& o) {
  if (o.tagIndex >= 0) return;
  auto& list = activeByTag_[o.tag()];
  o.tagIndex = static_cast<int>(list.size());
  list.push_back(&o);
}

// Removes without shifting, by moving the last entry into the gap: taking a from [a, b, c] leaves
// [c, b]. Tag lists are therefore not in scene order after a removal. The tag must be the one the
// object is listed under, which after a change is the old one.
void World::indexRemove(SceneObject& o, const std::string& tag) {
  if (o.tagIndex < 0) return;
  auto it = activeByTag_.find(tag);
  assert(it != activeByTag_.end());
  auto& list = it->second;
  SceneObject* last = list.back();
  list[o.tagIndex] = last;
  last->tagIndex = o.tagIndex;
  list.pop_back();
  // Must come after the last entry's index is written: when the object is itself the last entry,
  // that line has just set this same field.
  o.tagIndex = -1;
}

void World::tagChanged(SceneObject& o, const std::string& oldTag) {
  if (o.tagIndex < 0) return;
  indexRemove(o, oldTag);
  indexAdd(o);
}

void World::hierarchyChanged(SceneObject& o) {
  // An object still being built is placed with its tree later.
  if (!o.inScene) return;
  // Keeps roots_ equal to the parentless objects of the scene. An object that loses its parent is
  // added at the end and so comes last in scene order, wherever it stood before.
  const bool isRoot = std::find(roots_.begin(), roots_.end(), &o) != roots_.end();
  if (o.parent() && isRoot) std::erase(roots_, &o);
  if (!o.parent() && !isRoot) roots_.push_back(&o);
  orderDirty_ = true;
}

int World::countWithTag(std::string_view tag) const {
  auto it = activeByTag_.find(tag);
  return it == activeByTag_.end() ? 0 : static_cast<int>(it->second.size());
}

// Returns a copy, so a caller may deactivate, retag or destroy what it finds while looping. Only
// active objects are listed.
std::vector<SceneObject*> World::findWithTag(std::string_view tag) const {
  auto it = activeByTag_.find(tag);
  return it == activeByTag_.end() ? std::vector<SceneObject*>{} : it->second;
}

// Finds inactive objects too, and those awaiting removal until the end of the frame.
SceneObject* World::findById(std::string_view id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

void World::destroy(SceneObject& o, double delay) {
  // Measured in game time, with a negative delay counted as 0. Asked at clock 2.0 with a delay of
  // 0.5, removal is due at 2.5; a second request with a delay of 2 leaves it at 2.5.
  const double due = clock_ + std::max(0.0, delay);
  auto [it, fresh] = removals_.try_emplace(o.slot(), o.ref(), due);
  // A later request never postpones an earlier one.
  if (!fresh) it->second.second = std::min(it->second.second, due);
  o.markRemoval();
}

// Takes a whole subtree out at once. All removal hooks run while every object of the subtree still
// exists and is findable by id; only then are indexes, colliders and references cleared and the
// objects deleted.
void World::removeNow(SceneObject& root) {
  std::vector<SceneObject*> subtree;
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    subtree.push_back(s);
    for (auto it = s->children().rbegin(); it != s->children().rend(); ++it) stack.push_back(*it);
  }
  recorder_.event("destroy", {{"id", root.id()}});
  for (SceneObject* s : subtree)
    for (auto& c : s->components()) stopAllSequences(*c);
  for (SceneObject* s : subtree)
    for (auto& c : s->components())
      if (c->created) c->onRemove();
  // A destroy hook may have begun a sequence of its own: it goes with its component.
  for (SceneObject* s : subtree)
    for (auto& c : s->components()) stopAllSequences(*c);
  for (SceneObject* s : subtree) {
    indexRemove(*s, s->tag());
    if (s->collider()) physics_.remove(*s->collider());
  }
  if (root.parent()) root.setParent(nullptr, false);
  // Comes after the detaching, because hierarchyChanged lists a parentless object of the scene as
  // a root.
  std::erase(roots_, &root);
  for (SceneObject* s : subtree) {
    // A descendant may have a removal request of its own, which has nothing left to do.
    removals_.erase(s->slot());
    byId_.erase(s->id());
  }
  std::erase_if(pendingFirst_, [&](auto& p) { return std::find(subtree.begin(), subtree.end(), p.first.get()) != subtree.end(); });
  // Reverse pre-order, so children are deleted before their parents. The id map is cleared
  // earlier, as it needs the ids the objects hold.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) objects_.erase(*it);
  orderDirty_ = true;
}

namespace {

// A reference to something outside the copied tree, or to nothing, is not in the map and comes
// back unchanged: a copied door points to its own copied handle but to the same player.
ObjectRef remap(ObjectRef r, const std::map<const SceneObject*, SceneObject*>& map) {
  auto it = map.find(r.get());
  return it == map.end() ? r : ObjectRef(it->second);
}

// Copies one declared field; references into the copied tree point into the copy.
void copyField(const FieldInfo& f, Component& from, Component& to, const std::map<const SceneObject*, SceneObject*>& map) {
  void* src = f.address(from);
  void* dst = f.address(to);
  switch (f.type) {
    // Enum fields are copied as int, so they must be stored as one. Each case relies in the same
    // way on the declared type matching the member at that address.
    case FieldType::Int: case FieldType::Enum: *static_cast<int*>(dst) = *static_cast<int*>(src); break;
    case FieldType::Float: *static_cast<float*>(dst) = *static_cast<float*>(src); break;
    case FieldType::Bool: *static_cast<bool*>(dst) = *static_cast<bool*>(src); break;
    case FieldType::String: *static_cast<std::string*>(dst) = *static_cast<std::string*>(src); break;
    case FieldType::Sound: *static_cast<Sound*>(dst) = *static_cast<Sound*>(src); break;
    case FieldType::Picture: *static_cast<Picture*>(dst) = *static_cast<Picture*>(src); break;
    case FieldType::Color: *static_cast<Color*>(dst) = *static_cast<Color*>(src); break;
    case FieldType::TextStyle: *static_cast<TextStyle*>(dst) = *static_cast<TextStyle*>(src); break;
    case FieldType::Vec3: *static_cast<Vec3*>(dst) = *static_cast<Vec3*>(src); break;
    case FieldType::Object: *static_cast<ObjectRef*>(dst) = remap(*static_cast<ObjectRef*>(src), map); break;
    case FieldType::Component:
      static_cast<RefBase*>(dst)->object = remap(static_cast<RefBase*>(src)->object, map);
      break;
    case FieldType::Event: {
      auto& d = *static_cast<EventHook*>(dst);
      d.listeners = static_cast<EventHook*>(src)->listeners;
      // Listeners inside the copied tree are redirected to their copies; the others go on being
      // notified by the copy as they are by the original.
      for (auto& l : d.listeners) l.target = remap(l.target, map);
      break;
    }
  }
}

}  // namespace

// Copies a tree in two passes: first the objects, then their components. References can only be
// redirected once the map holds the whole tree, since a component may point to an object that
// comes later in it. The copy becomes a root even when the original has a parent.
SceneObject* World::instantiate(const SceneObject& original, Vec3 position, Quat rotation) {
  std::map<const SceneObject*, SceneObject*> map;
  std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
  // One number serves the whole tree: the first copy of "crate" with a child "lid" gives "crate#1"
  // and "lid#1". Loading a scene does not reset the count.
  const int n = ++spawned_;
  std::function<SceneObject*(const SceneObject&, SceneObject*)> clone = [&](const SceneObject& src, SceneObject* parent) {
    SceneObject& o = createObject(fmt::format("{}#{}", src.id(), n), parent);
    o.setName(src.name());
    o.setTag(src.tag());
    o.setLayer(src.layer());
    o.initActiveSelf(src.activeSelf());
    o.setLocalPosition(src.localPosition());
    o.setLocalRotation(src.localRotation());
    if (src.collider()) o.setCollider(std::make_unique<Collider>(*src.collider()));
    if (src.body()) o.setBody(std::make_unique<Body>(*src.body()));
    map[&src] = &o;
    pairs.emplace_back(&src, &o);
    for (auto* ch : src.children()) clone(*ch, &o);
    return &o;
  };
  SceneObject* root = clone(original, nullptr);
  for (auto& [src, dst] : pairs) {
    for (auto& c : src->components()) {
      const ClassInfo& info = c->classInfo();
      Component& copy = dst->addComponent(info.make());
      copy.attach(*dst, info);
      // Only declared fields are carried over; any other member keeps the value make() gave it,
      // apart from the animation data handled below.
      for (auto& f : info.fields) copyField(f, *c, copy, map);
      if (auto* a = dynamic_cast<Animator*>(c.get())) {
        auto& events = static_cast<Animator&>(copy).events = a->events;
        for (auto& e : events) e.target = remap(e.target, map);
      }
      if (auto* a = dynamic_cast<Animation*>(c.get())) static_cast<Animation&>(copy).clips = a->clips;
    }
  }
  root->setPosition(position);
  root->setRotation(rotation);
  // Recorded before placing, so the trace shows the spawn ahead of whatever the copy's creation
  // hooks record.
  recorder_.event("spawn", {{"id", root->id()}, {"of", original.id()}});
  place(*root);
  return root;
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::start(std::string_view sceneName) {
  const int index = game_->indexOf(sceneName);
  // At the start an unknown scene is an error in the input and throws, whereas loadScene only logs
  // it and lets the game go on.
  if (index < 0) throw InputError(game_->file.string(), "", fmt::format("no scene named '{}' in the game", sceneName));
  loadNow(index);
}

void World::start(int buildIndex) { loadNow(buildIndex); }

void World::loadScene(std::string_view name) {
  const int index = game_->indexOf(name);
  if (index < 0) {
    log(LogLevel::Error, fmt::format("Scene '{}' is not in the game's scene list", name));
    return;
  }
  // Only noted, since the caller may be a component of the scene to be cleared; endOfFrame does
  // the loading. Of several requests in one frame the last wins.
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
  while (!roots_.empty()) removeNow(*roots_.back());
  // Catches sequences that outlived the removal of the roots, such as those of objects never
  // placed in the scene.
  for (auto& r : sequences_) kill(*r);
  std::erase_if(sequences_, [](const auto& r) { return r->dead; });
  objects_.clear();
  byId_.clear();
  activeByTag_.clear();
  removals_.clear();
  pendingFirst_.clear();
  physics_.clear();
  orderDirty_ = true;
}

// Pre-order over the given trees, parents before children.
template <class F>
static void forEachInTrees(const std::vector<SceneObject*>& roots, F&& f) {
  std::vector<SceneObject*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    // Called before the children are read, so children that f adds to the object are visited as
    // well.
    f(*s);
    for (auto it = s->children().rbegin(); it != s->children().rend(); ++it) stack.push_back(*it);
  }
}

// Replaces the scene at once, removal hooks of the old one included, so it must not be called from
// within a hook. First-frame hooks of the new scene wait for the next frame.
void World::loadNow(int buildIndex) {
  clearScene();
  const SceneFile& f = game_->scenes.at(buildIndex);
  sceneIndex_ = buildIndex;
  sceneName_ = f.name;
  recorder_.event("scene", {{"name", f.name}, {"index", static_cast<std::int64_t>(buildIndex)}});
  std::vector<SceneObject*> built = buildScene(*this, f);
  // Every object exists before the first creation hook runs.
  for (SceneObject* o : built) roots_.push_back(o);
  for (SceneObject* o : built) enter(*o);
  // The whole scene is active before the first creation hook, so tag searches made there see every
  // object; one that a creation hook deactivates before its turn is not created.
  forEachInTrees(built, [this](SceneObject& o) {
    o.initActiveInHierarchy();
    if (o.active()) indexAdd(o);
  });
  forEachInTrees(built, [this](SceneObject& o) {
    // A hook may already have activated an object further on, which creates it then; create skips
    // components that are done.
    if (o.active()) create(o);
  });
}

// ---------------------------------------------------------------------------------------------
// Services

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

// Lets the same calls serve the scripted input step and code outside it: inside the step a change
// applies immediately, elsewhere it waits for the start of the next frame's input.
void World::input(std::function<void()> apply) {
  if (inInput_) apply();
  else queued_.push_back(std::move(apply));
}

void World::pressButton(const std::string& name) {
  auto apply = [this, name] {
    // Must be tested before the button is added to held_. A press of a button already held does
    // not mark it, so it stays held afterwards.
    if (!held_.count(name)) pressedOnly_.insert(name);
    held_.insert(name);
    down_.insert(name);
  };
  input(std::move(apply));
}

void World::holdButton(const std::string& name) {
  auto apply = [this, name] {
    // Holding counts as going down only if the button was up. Clearing the pressed-only mark turns
    // a press made earlier in the frame into a lasting hold.
    if (!held_.count(name)) down_.insert(name);
    held_.insert(name);
    pressedOnly_.erase(name);
  };
  input(std::move(apply));
}

void World::releaseButton(const std::string& name) {
  // Leaves down_ alone, so a button pressed and released in one frame still reads as down in it.
  auto apply = [this, name] { held_.erase(name); };
  input(std::move(apply));
}

void World::pressKey(Key k) {
  auto apply = [this, k] { keysDown_.insert(k); };
  input(std::move(apply));
}

void World::clickAt(float x, float y) {
  // There is room for one click, so a second one in the same frame replaces the first.
  auto apply = [this, x, y] { click_ = std::make_pair(x, y); };
  input(std::move(apply));
}

bool World::buttonHeld(std::string_view b) const { return held_.find(b) != held_.end(); }
bool World::buttonDown(std::string_view b) const { return down_.find(b) != down_.end(); }
bool World::keyDown(Key k) const { return keysDown_.count(k) > 0; }

void World::setCursor(bool visible, CursorLock lock) {
  if (visible == cursorVisible_ && lock == cursorLock_) return;
  cursorVisible_ = visible;
  cursorLock_ = lock;
  static constexpr const char* names[] = {"None", "Locked", "Confined"};
  recorder_.event("cursor", {{"visible", visible}, {"lock", std::string(names[static_cast<int>(lock)])}});
}

void World::playSound(const SceneObject* source, const Sound& clip, float volumeScale) {
  if (clip.empty()) return;
  ++recorder_.sounds[clip.name];
  recorder_.event("sound", {{"clip", clip.name}, {"source", source ? source->id() : std::string()},
                            {"volume", static_cast<double>(volumeScale)}});
}

void World::playAtPoint(const Sound& clip, Vec3 p, float volume) {
  if (clip.empty()) return;
  ++recorder_.sounds[clip.name];
  nlohmann::ordered_json e;
  e["clip"] = clip.name;
  e["at"] = {p.x, p.y, p.z};
  e["volume"] = volume;
  recorder_.event("sound", std::move(e));
}

void World::playPositional(const PositionalSound& s) {
  if (s.clip.empty()) return;
  ++recorder_.sounds[s.clip.name];
  nlohmann::ordered_json e;
  e["clip"] = s.clip.name;
  e["at"] = {s.position.x, s.position.y, s.position.z};
  e["volume"] = s.volume;
  e["spatialBlend"] = s.spatialBlend;
  e["pitch"] = s.pitch;
  e["minDistance"] = s.minDistance;
  e["maxDistance"] = s.maxDistance;
  e["pooled"] = true;
  recorder_.event("sound", std::move(e));
}

void World::log(LogLevel level, std::string_view line) {
  static constexpr const char* names[] = {"info", "warning", "error"};
  recorder_.logLines.emplace_back(line);
  recorder_.event("log", {{"level", std::string(names[static_cast<int>(level)])}, {"line", std::string(line)}});
}

void World::openAddress(std::string_view address) {
  recorder_.opened.emplace_back(address);
  recorder_.event("open", {{"address", std::string(address)}});
}

void World::quit() {
  if (quit_) return;
  quit_ = true;
  recorder_.quit = true;
  recorder_.event("quit", {});
}

std::string World::setting(std::string_view key) const { return game_->setting(key); }

std::optional<RayHit> World::raycast(Vec3 origin, Vec3 direction, float maxDistance) {
  return physics_.raycast(origin, direction, maxDistance, game_->flag("queriesHitTriggers", true));
}

void World::ignoreCollision(Collider& a, Collider& b, bool ignore) { physics_.ignore(a, b, ignore); }

SceneObject* World::mainCamera() const {
  for (Component* c : ordered())
    if (dynamic_cast<MainCamera*>(c) && c->object().active()) return &c->object();
  return nullptr;
}

SceneObject* World::poolRoot() {
  for (Component* c : ordered())
    if (dynamic_cast<ObjectPool*>(c)) return &c->object();
  return nullptr;
}

// Made on first use. The availability set before then is kept in a member and handed over here, so
// it does not matter which call comes first.
ScriptedMediation& World::scriptedMediation() {
  if (!mediation_) {
    mediation_ = std::make_unique<ScriptedMediation>(
        [this](std::string r, nlohmann::json d) { recordAd(std::move(r), std::move(d)); }, consentKeeper_);
    mediation_->setInterstitialAvailable(interstitialAvailable_);
  }
  return *mediation_;
}

void World::setInterstitialAvailable(bool on) {
  interstitialAvailable_ = on;
  if (mediation_) mediation_->setInterstitialAvailable(on);
}

void World::recordAd(std::string request, nlohmann::json details) {
  ++recorder_.ads[request];
  nlohmann::ordered_json e;
  e["request"] = request;
  for (auto& [k, v] : details.items()) e[k] = v;
  // rfind with position 0 tests for the prefix: requests beginning with "consent." are recorded as
  // "consent" events, the rest as "ad". Both kinds are counted in the same table.
  recorder_.event(request.rfind("consent.", 0) == 0 ? "consent" : "ad", std::move(e));
}

void World::TracedStore::setInt(std::string_view key, int value) {
  const bool changed = !inner_.has(key) || inner_.getInt(key, 0) != value;
  inner_.setInt(key, value);
  if (changed) rec_.event("store", {{"key", std::string(key)}, {"value", static_cast<std::int64_t>(value)}});
}

void World::trace(std::string_view ev, std::initializer_list<TraceField> fields) { recorder_.event(ev, fields); }

}  // namespace mk

namespace mk {

// Casts a ray of 3 units from the main camera and climbs from the object hit to the nearest one
// tagged "Usable", so a hit on an untagged child part still counts. A miss is traced with an empty
// id.
void World::useAction() {
  SceneObject* cam = mainCamera();
  if (!cam) return;
  auto hit = raycast(cam->position(), cam->forward(), 3.0f);
  recorder_.event("use", {{"hit", hit ? hit->object->id() : std::string()}});
  if (!hit) return;
  SceneObject* usable = hit->object;
  while (usable && usable->tag() != "Usable") usable = usable->parent();
  if (!usable) return;
  auto* mc = cam->get<MainCamera>();
  // The user is the camera's player when one is set, otherwise the camera's own object; the
  // receiver gets its id, not a pointer.
  SceneObject* user = mc && mc->player ? mc->player.get() : cam;
  // The receiver is the usable object or the nearest of its parents that has PickUpItem.
  for (SceneObject* o = usable; o; o = o->parent())
    if (sendOperation(*o, "PickUpItem", Arg{user->id()}, true)) return;
}

}  // namespace mk
