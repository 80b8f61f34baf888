/*
 * Plays a plan of actions through a running level by turning it into input steps frame by frame,
 * and records how the play went. For each frame the runner calls input, which plans routes over
 * the ground and emits walk, look, hold and release steps, then after, which reads what the world
 * did and returns false to end the play. The two share one phase: input starts actions and walks,
 * while after counts off corners and notices wins, stops and freezes. FactWatch reduces the level
 * to a list of integers, so that an action's effect shows as a difference between two readings.
 */
#include "host/playtest/pilot.h"

#include "host/frame/due.h"
#include "host/frame/world.h"
#include "host/io/memory_store.h"
#include "host/level/scene.h"
#include "host/playtest/ground.h"
#include "host/playtest/written_play.h"
#include "host/scenarios/runner.h"
#include "host/scenarios/scenario_rows.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/weapon.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mk {

using nlohmann::json;

namespace {

constexpr double kHoldUse = 0.3;      // seconds "Use" is held at a point
constexpr double kFireLongest = 8;    // an enemy still standing after this is given up
constexpr double kWaitShown = 15;     // the longest the player waits at a point for it to be shown
constexpr double kShortDwell = 0.5;   // the stay at a point that leads nowhere known
constexpr double kLongestWait = 30;   // a wait for something to change ends after this
constexpr double kAfterEffect = 0.2;  // the stay after a point did something
constexpr double kSettleLongest = 3;  // the longest wait for what was used to come to rest
constexpr double kRetryAfter = 0.4;   // a walk held by a collider is planned again after this
// Counted per action: a missing route and a held walk draw on the same three retries, and the
// fourth trouble fails the action.
constexpr int kRetries = 3;
constexpr int kTrailEvery = 6;  // frames between the places of the trail
// Distance in x and z at which a corner counts as reached; height plays no part.
constexpr float kArrived = 1e-3f;

// Rounds up, so a wait is never shorter than asked: 0.31 s at 60 frames a second is 18.6, hence 19
// frames. The tiny subtraction keeps a product that lands a rounding error above a whole number
// from costing one frame more.
long framesOf(double seconds, int fps) { return static_cast<long>(std::ceil(seconds * fps - 1e-9)); }

// An object counts as under itself, since the walk up the parents starts with it.
bool under(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Whether the segment from `a` to `b` passes through the box (slabs along its axes).
bool crosses(Vec3 a, Vec3 b, const GroundSolid& s) {
  const Vec3 d = b - a;
  // The part of the segment still inside every slab so far, as fractions of its length. Starting
  // at 0 and 1 keeps boxes behind `a` or beyond `b` from counting.
  float enter = 0, leave = 1;
  for (int i = 0; i < 3; ++i) {
    // Start and movement measured along the box's own axis, so a turned box needs no other
    // handling. With o = -3, v = 6 and half = 1 the slab is entered at 1/3 and left at 2/3;
    // another axis entered only at 0.7 then makes enter exceed leave, a miss.
    const float o = glm::dot(a - s.centre, s.axes[i]), v = glm::dot(d, s.axes[i]);
    // Parallel to this slab: dividing by v would blow up, and the start alone decides whether the
    // segment can be inside.
    if (std::abs(v) < 1e-9f) {
      if (std::abs(o) > s.half[i]) return false;
      continue;
    }
    float t1 = (-s.half[i] - o) / v, t2 = (s.half[i] - o) / v;
    if (t1 > t2) std::swap(t1, t2);
    enter = std::max(enter, t1), leave = std::min(leave, t2);
    if (enter > leave) return false;
  }
  return true;
}

// A place exactly on a face counts as inside.
bool insideBox(Vec3 p, const GroundSolid& s) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(glm::dot(p - s.centre, s.axes[i])) > s.half[i]) return false;
  return true;
}

nlohmann::ordered_json vec(Vec3 v) { return nlohmann::ordered_json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)}); }

// What a ray from the view meets before the target: every solid and trigger of the scene but the
// target's own, the player's and the triggers the eye stands in.
struct Sight {
  std::vector<GroundSolid> boxes;
  const SceneObject* target;
  bool clear(Vec3 eye, Vec3 aim) const {
    // Any box that holds the eye is passed over, solid or trigger. So is whatever belongs to the
    // target's own subtree, or the target would hide itself.
    for (const GroundSolid& b : boxes)
      if (!under(b.object, target) && !insideBox(eye, b) && crosses(eye, aim, b)) return false;
    return true;
  }
};

// Triggers block the view only when asked for, which plan does for Use and not for Fire, and only
// while the game's own setting lets queries hit them. The player must be left out of both kinds,
// as the eye stands within it.
Sight sightOf(World& w, const SceneObject* player, const SceneObject* target, bool triggersStop) {
  Sight s{groundSolids(w, player), target};
  if (triggersStop)
    forEachActiveInTrees(w.roots(), [&](SceneObject& o) {
      const Collider* c = o.collider();
      if (c && c->enabled() && c->trigger() && !under(&o, player) && w.game().flag("queriesHitTriggers", true) &&
          o.layer() != Layer::IgnoreRaycast)
        s.boxes.push_back(solidOf(o));
    });
  // The trigger loop has tested the layer already; this takes out the solids on it.
  std::erase_if(s.boxes, [](const GroundSolid& b) { return b.object->layer() == Layer::IgnoreRaycast; });
  return s;
}

// Whether `p` lies within the box around the places (x and z), with room to spare.
bool inside(const std::vector<Vec3>& places, Vec3 p) {
  // Needs at least one place. The y of these pairs holds the world's z, and the strict comparisons
  // put a place on the edge outside.
  glm::vec2 lo{places.front().x, places.front().z}, hi = lo;
  for (const Vec3& q : places) lo = glm::min(lo, glm::vec2{q.x, q.z}), hi = glm::max(hi, glm::vec2{q.x, q.z});
  return p.x > lo.x && p.x < hi.x && p.z > lo.y && p.z < hi.y;
}

// Whether two poses differ by more than what easing leaves to the last frames.
bool moved(const std::vector<float>& a, const std::vector<float>& b) {
  // Another number of objects counts as movement, so a target that vanishes moves for one frame
  // and then rests, as two empty poses are equal.
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i] - b[i]) > 1e-3f) return true;
  return false;
}

// The pose of an object and everything beneath it, to see when what was used has come to rest.
std::vector<float> poseOf(const SceneObject* o) {
  std::vector<float> out;
  if (!o) return out;
  // The cast only satisfies subtreeOf's signature; the objects are just read. Each one adds seven
  // floats, so equal sizes mean equal numbers of objects.
  for (SceneObject* x : subtreeOf(*const_cast<SceneObject*>(o))) {
    const Vec3 p = x->position();
    const Quat q = x->rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
  }
  return out;
}

// An object without an Enemy part stands for as long as it is active, so firing at it ends only
// when it is hidden or removed.
bool alive(const SceneObject* o) {
  if (!o || !o->active()) return false;
  const Enemy* e = o->get<Enemy>();
  return !e || e->hitPoints > 0;
}

// Holds references to the goal, points, plan, options, looks and result, so all of them must
// outlive it. `since_` is the frame the current phase began in; phases must change through begin
// for elapsed to be right, except for Over, which measures no time.
class Pilot {
 public:
  Pilot(const Goal& goal, const LevelPoints& points, const std::vector<Action>& plan, const PlayOptions& options, Played& out,
        int fps, const PlayLooks& looks)
      : goal_(goal), points_(points), plan_(plan), options_(options), out_(out), fps_(fps), looks_(looks) {}

  std::vector<Step> input(World& w);
  bool after(World& w);
  bool watching() const { return watch_.has_value(); }
  FactWatch& watch() { return *watch_; }

 private:
  enum class Phase { Start, Walk, Retry, WaitShown, Act, Dwell, Probe, Epilogue, Over };

  void give(std::vector<Step>& steps, nlohmann::ordered_json step);
  void begin(Phase p) { phase_ = p, since_ = frame_; }
  bool plan(World& w, std::vector<Step>& steps);  // a way to the current action's point; false: failed
  void fail(ActionFailure::Why why, World& w, std::string by = {});
  void actionDone();
  long elapsed() const { return frame_ - since_; }
  const Action& action() const { return plan_[index_]; }

  const Goal& goal_;
  const LevelPoints& points_;
  const std::vector<Action>& plan_;
  const PlayOptions& options_;
  Played& out_;
  int fps_;
  const PlayLooks& looks_;

  long frame_ = -1;  // the frame being played
  std::size_t index_ = 0;
  Phase phase_ = Phase::Start;
  long since_ = 0;
  std::vector<Vec3> corners_;
  std::size_t corner_ = 0;
  bool walkGiven_ = false;
  float routeLength_ = 0;
  int retries_ = 0;
  // The last collider that held a walk, kept so that a later failure by lateness can still name
  // one.
  std::string stoppedBy_;
  std::vector<int> factsBefore_;
  // Frame in which the current action first changed a fact, or -1 while nothing has changed.
  long effectAt_ = -1;
  std::vector<float> pose_;
  bool poseMoved_ = false;
  bool holdingUse_ = false, holdingFire_ = false;
  Vec3 lookedAt_{std::numeric_limits<float>::infinity()};
  // What was shown in the latest frame that showed anything, however long ago that was.
  std::vector<std::string> shownLately_;
  std::string playerId_, viewId_;
  std::optional<FactWatch> watch_;
  std::vector<Vec3> around_;  // what the ground holds: the player's start and the points'
};

// The step's first key names the action, so the key order matters and the ordered form is
// required: a step starting with "walk" becomes the action "walk". The runner gets a plain json
// copy, while the result keeps the ordered one with its frame.
void Pilot::give(std::vector<Step>& steps, nlohmann::ordered_json step) {
  Step s;
  s.at = stepTime(frame_, fps_);
  s.action = step.begin().key();
  s.data = json::parse(step.dump());
  steps.push_back(s);
  out_.steps.emplace_back(frame_, std::move(step));
}

// Only records the end: the next call of after sees Over and stops the play. A missing player is
// reported at the origin.
void Pilot::fail(ActionFailure::Why why, World& w, std::string by) {
  const SceneObject* p = findPlayerObject(w);
  out_.failure = ActionFailure{why, index_, std::move(by), p ? p->position() : Vec3{0}};
  phase_ = Phase::Over;
  out_.endFrame = frame_;
}

// Going back to Start lets the loop in input begin the next action in the same frame.
void Pilot::actionDone() {
  out_.actionEnds.push_back(frame_);
  ++index_;
  ++out_.done;
  begin(Phase::Start);
}

// A false result does not always mean the action failed: without a route it may have begun Retry,
// and without a player the phase stays as it is, so the call is repeated next frame. Only Enter,
// Use and Fire come here.
bool Pilot::plan(World& w, std::vector<Step>& steps) {
  SceneObject* player = findPlayerObject(w);
  SceneObject* target = w.findById(action().target);
  if (!player || !target) return false;
  const Walker walker = walkerOf(*player);
  const Vec3 from = player->position();
  // The ground holds every point of the level, so that it is the same ground whatever the action,
  // and a search's plays find it kept.
  if (around_.empty()) {
    around_.push_back(from);
    for (const Point& p : points_.points) around_.push_back(p.at);
  }
  // A start outside the known places widens the ground, and stays in the list so that later plans
  // ask for the same ground. The search by equality is needed because a known place on the edge
  // does not count as inside.
  if (std::find(around_.begin(), around_.end(), from) == around_.end() && !inside(around_, from)) around_.push_back(from);
  GroundCache::Entry* kept = options_.grounds ? &options_.grounds->get(w, walker, player, around_) : nullptr;
  std::optional<Ground> own;
  if (!kept) own.emplace(w, walker, player, around_);
  const Ground& ground = kept ? *kept->ground : *own;
  // What the way depends on besides the ground, as bytes: where from, to what, and what the view
  // must see past.
  std::string key;
  // Raw bytes make the comparison exact: the slightest change of a float gives another key and a
  // new search. The zero byte after the target ends its variable-length name before more bytes
  // follow.
  auto put = [&](const void* p, std::size_t n) { key.append(static_cast<const char*>(p), n); };
  put(&from, sizeof from);
  key += approachName(action().approach), key += action().target, key += '\0';
  std::optional<Route> route;
  if (action().approach == Approach::Enter) {
    const GroundSolid volume = solidOf(*target);
    const float low = walker.feet, high = walker.head;
    // A volume wholly below the feet or above the head cannot be entered from any cell: with feet
    // at 0 and head at 1.8, one reaching from 2 to 3 is out of reach. Waiting would not help, so
    // this fails without a retry.
    if (volume.top() <= low || volume.bottom() >= high) {
      fail(ActionFailure::Why::OutOfReach, w);
      return false;
    }
    put(&volume.centre, sizeof volume.centre), put(&volume.axes, sizeof volume.axes), put(&volume.half, sizeof volume.half);
    // Without a cache the iterator is a mere placeholder and `kept` is tested before it is used. A
    // kept empty route is an answer too: no way was found, and the search is not repeated.
    if (auto it = kept ? kept->routes.find(key) : decltype(kept->routes.end()){}; kept && it != kept->routes.end()) {
      route = it->second;
    } else {
      auto guess = [&](Vec3 p) { return footprintDistance(p, volume); };
      // A cell whose centre lies over the volume is preferred, since it puts the player well
      // inside; a cell from which the volume is merely touched is taken only if there is none.
      route = ground.route(
          from, [&](int c) { return footprintDistance(ground.centreOf(c), volume) == 0; }, guess);
      if (!route)
        route = ground.route(
            from, [&](int c) { return ground.touches(ground.centreOf(c), volume); }, guess);
      if (kept) kept->routes[key] = route;
    }
  } else if (action().approach == Approach::Use || action().approach == Approach::Fire) {
    const Vec3 aim = aimOf(*target);
    const SceneObject* view = w.mainCamera();
    // The view's height over the player's position, assumed to stay the same wherever the player
    // stands; without a camera a fixed height serves.
    const float eyeUp = view ? view->position().y - from.y : 0.7f;
    const float reach = action().approach == Approach::Use ? kUseReach : fireReach(w);
    const Sight sight = sightOf(w, player, target, action().approach == Approach::Use);
    put(&aim, sizeof aim), put(&eyeUp, sizeof eyeUp), put(&reach, sizeof reach);
    // Every box that may block the view goes into the key, so a door that has moved leads to a new
    // search.
    for (const GroundSolid& b : sight.boxes)
      put(&b.centre, sizeof b.centre), put(&b.axes, sizeof b.axes), put(&b.half, sizeof b.half);
    if (auto it = kept ? kept->routes.find(key) : decltype(kept->routes.end()){}; kept && it != kept->routes.end()) {
      route = it->second;
    } else {
      // Reach is measured in three dimensions, so the level distance can never exceed it where the
      // player stops. The guess is thus no more than what is left to walk: 10 away with a reach of
      // 2 gives 8.
      auto guess = [&](Vec3 p) { return std::max(0.0f, glm::length(glm::vec2{p.x - aim.x, p.z - aim.z}) - reach); };
      route = ground.route(
          from,
          [&](int c) {
            // With a camera the lift comes to the view's height less walker.centreY: from.y 1,
            // centreY 0.9 and a view at 1.7 give 1 - 0.9 + 0.7 = 0.8.
            const Vec3 eye = ground.centreOf(c) + Vec3{0, from.y - walker.centreY + eyeUp, 0};
            return glm::length(eye - aim) <= reach && sight.clear(eye, aim);
          },
          guess);
      if (kept) kept->routes[key] = route;
    }
  }
  if (!route) {
    // Something may still be moving out of the way (a door swinging open): look again shortly.
    if (retries_++ < kRetries) {
      begin(Phase::Retry);
      return false;
    }
    fail(ActionFailure::Why::NoWay, w);
    return false;
  }
  // Short numbers for the written play: a thousandth moves no corner out of its cell.
  corners_ = route->corners;
  for (Vec3& c : corners_) c = glm::round(c * 1000.0f) / 1000.0f;
  corner_ = 0;
  routeLength_ = route->length;
  walkGiven_ = false;
  begin(Phase::Walk);
  (void)steps;
  return true;
}

std::vector<Step> Pilot::input(World& w) {
  ++frame_;
  std::vector<Step> steps;
  SceneObject* player = findPlayerObject(w);
  // The watch needs a loaded world, so it is made here and not in the constructor. The ids of
  // player and view are taken once and used for the whole play.
  if (frame_ == 0) {
    watch_.emplace(w, points_, goal_);
    playerId_ = player ? player->id() : std::string();
    const SceneObject* view = w.mainCamera();
    viewId_ = view ? view->id() : std::string();
  }
  // Phases that end at once go on to the next within the frame.
  for (int guard = 0; guard < 8; ++guard) {
    const Phase was = phase_;
    switch (phase_) {
      case Phase::Start: {
        // With the plan used up the player stands still in Probe, where the level can still be
        // won.
        if (index_ >= plan_.size()) {
          out_.planEndFrame = frame_;
          if (looks_.atPlanEnd) looks_.atPlanEnd(w, out_);
          begin(Phase::Probe);
          break;
        }
        // Read before the walk, so that something set off on the way, such as a trigger crossed,
        // already counts as the effect when Act begins.
        factsBefore_ = watch_->read(w);
        effectAt_ = -1;
        retries_ = 0;
        if (action().approach == Approach::Wait) {
          pose_.clear();
          begin(Phase::Dwell);
          break;
        }
        SceneObject* target = w.findById(action().target);
        // A hidden target is accepted for Enter alone: the player walks there and waits for it in
        // WaitShown.
        if (!target || (!target->active() && action().approach != Approach::Enter)) {
          fail(ActionFailure::Why::Gone, w);
          break;
        }
        if (action().approach == Approach::Click) {
          give(steps, {{"clickUI", action().target}});
          begin(Phase::Dwell);
          pose_.clear();
          break;
        }
        plan(w, steps);
        break;
      }
      case Phase::Retry:
        if (elapsed() >= framesOf(kRetryAfter, fps_)) plan(w, steps);
        break;
      case Phase::Walk:
        // Corners are counted off in after, so arrival shows here one frame later. A route without
        // corners goes straight on.
        if (corner_ >= corners_.size()) {
          SceneObject* target = w.findById(action().target);
          if (!target) {
            fail(ActionFailure::Why::Gone, w);
            break;
          }
          begin(action().approach == Approach::Enter && !target->active() ? Phase::WaitShown : Phase::Act);
          break;
        }
        // One walk step is given per corner; after clears the flag when the corner is reached.
        if (!walkGiven_) {
          give(steps, {{"walk", playerId_}, {"to", vec(corners_[corner_])}, {"speed", floatJson(options_.speed)}});
          walkGiven_ = true;
        }
        break;
      case Phase::WaitShown: {
        const SceneObject* target = w.findById(action().target);
        if (target && target->active()) begin(Phase::Act);
        else if (!target || elapsed() >= framesOf(kWaitShown, fps_)) fail(ActionFailure::Why::Gone, w);
        break;
      }
      case Phase::Act: {
        SceneObject* target = w.findById(action().target);
        // True just once, because the phase begins and is handled within the same frame.
        if (elapsed() == 0) {
          if (action().approach != Approach::Enter && target) {
            const Vec3 aim = aimOf(*target);
            if (!viewId_.empty()) give(steps, {{"look", viewId_}, {"toward", vec(aim)}});
            lookedAt_ = aim;
          }
          // Use is held for Enter as well as for Use. The separate use step is added only for a
          // target tagged Usable when the press itself is not taken.
          if (action().approach != Approach::Fire) {
            give(steps, {{"hold", "Use"}});
            holdingUse_ = true;
            if (action().approach == Approach::Use && !usePressTakes() && target && target->tag() == "Usable")
              give(steps, {{"use", true}});
          }
          pose_ = poseOf(target);
        }
        if (action().approach == Approach::Fire) {
          // Tested before the time limit, so an enemy that falls in the very last frame still
          // counts as beaten.
          if (!alive(target)) {
            if (holdingFire_) give(steps, {{"release", "Fire"}}), holdingFire_ = false;
            begin(Phase::Dwell);
            break;
          }
          if (elapsed() >= framesOf(kFireLongest, fps_)) {
            fail(ActionFailure::Why::Standing, w);
            break;
          }
          const Vec3 aim = aimOf(*target);
          // Follows a moving target, but gives a new look only once it has shifted by more than
          // 0.05, which keeps the steps few.
          if (glm::length(aim - lookedAt_) > 0.05f && !viewId_.empty()) {
            give(steps, {{"look", viewId_}, {"toward", vec(aim)}});
            lookedAt_ = aim;
          }
          if (!holdingFire_) {
            give(steps, {{"hold", "Fire"}});
            holdingFire_ = true;
          }
          break;
        }
        if (elapsed() >= framesOf(kHoldUse, fps_)) {
          give(steps, {{"release", "Use"}});
          holdingUse_ = false;
          begin(Phase::Dwell);
        }
        break;
      }
      case Phase::Dwell: {
        const Point* p = points_.point(action().target, action().approach);
        // A relevant point gets its own dwell but at least the short one: 2 s stays 2 s, while 0.1
        // s becomes 0.5 s.
        const double longest = action().approach == Approach::Wait      ? kLongestWait
                               : points_.relevant(action().target) && p ? std::max<double>(p->dwell, kShortDwell)
                                                                        : kShortDwell;
        // What was used (a door, say) comes to rest before the next way is planned past it.
        const bool settled = !poseMoved_ || elapsed() >= framesOf(kSettleLongest, fps_);
        // Ends soon after an effect, or at the longest stay without one, but in both cases only
        // once the target rests. An effect in frame 100 at 60 frames a second ends the stay in
        // frame 112; a door swinging for 2 s holds even a 0.5 s stay until it stops.
        if (settled &&
            ((effectAt_ >= 0 && frame_ - effectAt_ >= framesOf(kAfterEffect, fps_)) || elapsed() >= framesOf(longest, fps_)))
          actionDone();
        break;
      }
      case Phase::Probe:
      case Phase::Epilogue:
      case Phase::Over: break;
    }
    // An unchanged phase needs more frames, so the rest waits for the next call. The guard bounds
    // the loop should phases keep changing.
    if (phase_ == was) break;
  }
  return steps;
}

// The order of the tests decides the outcome: a finished epilogue or a failed action comes first,
// then the win, then the freeze, then the time limit.
bool Pilot::after(World& w) {
  const FrameEvents& events = w.events();
  out_.frames = frame_ + 1;
  if (phase_ == Phase::Epilogue) {
    // After the win: on until another scene is loaded, or the epilogue's time is over.
    if (w.activeSceneName() != goal_.level || elapsed() >= framesOf(options_.epilogue, fps_)) return false;
    return true;
  }
  if (phase_ == Phase::Over) return false;
  // Comes before the look at the time scale, so a level that freezes the game on winning is won
  // and not dead.
  if (reached(goal_, w, events)) {
    out_.won = true;
    out_.endFrame = frame_;
    if (looks_.atWin) looks_.atWin(w, out_);
    if (options_.epilogue > 0 && w.activeSceneName() == goal_.level) {
      begin(Phase::Epilogue);
      return true;
    }
    return false;
  }
  for (const std::string& id : options_.watch)
    if (!out_.firstShown.count(id))
      if (const SceneObject* o = w.findById(id); o && o->active()) out_.firstShown[id] = frame_;
  std::vector<std::string> shown;
  for (const FrameEvent& e : events)
    if (const auto* a = std::get_if<Activated>(&e)) shown.push_back(a->id);
  if (w.timeScale() == 0) {
    // Frozen while it stood still after its last action: standing longer fails, another action may not.
    out_.dead = phase_ != Phase::Probe;
    out_.endFrame = frame_;
    out_.deadShown = shownLately_;
    out_.deadShown.insert(out_.deadShown.end(), shown.begin(), shown.end());
    return false;
  }
  if (!shown.empty()) shownLately_ = shown;
  const SceneObject* player = findPlayerObject(w);
  // Facts are noted at this pace too, so a value held for less than six frames may go uncounted.
  if (frame_ % kTrailEvery == 0) {
    if (player) out_.trail.push_back(player->position());
    watch_->note(watch_->read(w));
  }
  switch (phase_) {
    case Phase::Walk: {
      if (!player || corner_ >= corners_.size()) break;
      const Vec3 p = player->position(), c = corners_[corner_];
      // Only one corner is passed per frame, as the walk to the next is given by the following
      // input.
      if (glm::length(glm::vec2{p.x - c.x, p.z - c.z}) <= kArrived) {
        ++corner_;
        walkGiven_ = false;
        break;
      }
      std::string by;
      // Other objects may walk as well, so only the player's own event counts.
      for (const FrameEvent& e : events)
        if (const auto* walked = std::get_if<Walked>(&e); walked && walked->id == playerId_ && !walked->stoppedBy.empty())
          by = walked->stoppedBy;
      // Held by a collider, or long past the time the way takes (sliding along something).
      const bool late = elapsed() > framesOf(routeLength_ / options_.speed + 2, fps_);
      if (!by.empty() || late) {
        if (!by.empty()) stoppedBy_ = by;
        // The new plan starts from where the player was held, not from where the walk began.
        if (retries_++ < kRetries) {
          begin(Phase::Retry);
        } else {
          fail(ActionFailure::Why::Stopped, w, stoppedBy_);
          return false;
        }
      }
      break;
    }
    case Phase::Act:
    case Phase::Dwell: {
      // Only the first difference is stamped, so later changes do not prolong the stay.
      if (effectAt_ < 0 && watch_->read(w) != factsBefore_) effectAt_ = frame_;
      const std::vector<float> pose = poseOf(w.findById(action().target));
      // Compared with the frame before, not with the pose at the start: a door left open but still
      // is at rest.
      poseMoved_ = moved(pose, pose_);
      pose_ = pose;
      break;
    }
    case Phase::Probe:
      if (elapsed() >= framesOf(options_.probe, fps_)) {
        out_.endFrame = frame_;
        return false;
      }
      break;
    default: break;
  }
  if (phase_ == Phase::Over) return false;
  // Covers the plan and the probe; the epilogue has its own limit and returns above.
  if (frame_ >= framesOf(options_.longest, fps_)) {
    out_.endFrame = frame_;
    return false;
  }
  return true;
}

}  // namespace

// The first match in scene order wins; a weapon without a holder, or with a hidden one, is not
// held.
const Weapon* heldWeapon(World& w) {
  for (Component* c : w.scene().ordered())
    if (auto* weapon = dynamic_cast<Weapon*>(c); weapon && c->object().active() && weapon->holder() && weapon->holder()->active())
      return weapon;
  return nullptr;
}

float fireReach(World& w) {
  const Weapon* weapon = heldWeapon(w);
  // Stops half a unit short of the weapon's range, within 0.5 and kFireReach: a range of 0.8 would
  // give 0.3 and is raised to 0.5. Without a weapon the full kFireReach is taken.
  return weapon ? std::clamp(weapon->range - 0.5f, 0.5f, kFireReach) : kFireReach;
}

std::string Action::words() const {
  return approach == Approach::Wait ? std::string("wait") : fmt::format("{} '{}'", approachName(approach), target);
}

// Decides in Act whether holding the Use key is enough or a use step must go with it.
bool usePressTakes() { return rowNamed(runKeyRows(), "player") != nullptr; }
bool playerRuns() { return rowNamed(runKeyRows(), "player") != nullptr; }

// Keeps direct pointers to the public boolean fields of each point's components, so they may be
// read only while the object still exists.
FactWatch::FactWatch(World& w, const LevelPoints& points, const Goal& goal) {
  for (const auto& [id, depth] : points.depth) {
    Entry e;
    const SceneObject* o = w.findById(id);
    e.object = ObjectRef(o);
    for (const auto& c : o->components())
      for (const FieldInfo& f : c->classInfo().fields)
        if (f.type == &fieldtypes::boolean && f.visibility == Visibility::Public)
          e.switches.push_back(static_cast<const bool*>(f.address(*c)));
    entries_.push_back(std::move(e));
  }
  player_ = ObjectRef(findPlayerObject(w));
  keys_.assign(goal.keys.begin(), goal.keys.end());
}

// The list has the same length and order at every call, even after objects are removed. Comparing
// two readings and counting by index in note both rest on this.
std::vector<int> FactWatch::read(World& w) const {
  std::vector<int> facts;
  facts.reserve(entries_.size() * 2 + 1 + keys_.size());
  for (const Entry& e : entries_) {
    const SceneObject* o = e.object.get();
    // Gone, hidden or shown, and whether it is to go (a wall destroyed in 10 s).
    facts.push_back(o ? (o->active() ? 2 : 1) + (o->removalPending() ? 4 : 0) : 0);
    // A removed object's switches keep their places, read as none.
    for (const bool* b : e.switches) facts.push_back(o ? (*b ? 1 : 0) : -1);
  }
  const SceneObject* p = player_.get();
  const Player* player = p ? p->get<Player>() : nullptr;
  facts.push_back(player ? static_cast<int>(player->keys().size()) : 0);
  facts.push_back(heldWeapon(w) ? 1 : 0);
  // A key that was never stored reads as the smallest integer, which sets it apart from a stored
  // 0.
  for (const std::string& k : keys_) facts.push_back(w.store().getInt(k, std::numeric_limits<int>::min()));
  return facts;
}

// Counts values new to a fact, not switches between them: a door read as 0, 1, 0, 1 adds one
// change, and the first value seen adds none.
void FactWatch::note(const std::vector<int>& facts) {
  if (seen_.size() < facts.size()) seen_.resize(facts.size());
  for (std::size_t i = 0; i < facts.size(); ++i) {
    std::vector<int>& s = seen_[i];
    if (std::find(s.begin(), s.end(), facts[i]) != s.end()) continue;
    if (!s.empty()) ++changes_;
    s.push_back(facts[i]);
  }
}

Played play(const std::shared_ptr<const Game>& game, const Goal& goal, const LevelPoints& points, const std::vector<Action>& plan,
            const PlayOptions& options, const PlayLooks& looks) {
  Played out;
  Scenario scenario;
  scenario.file = "<playtest>";
  Run run;
  run.source = "<playtest>";
  run.game = game;
  run.scene = goal.level;
  // One second more than the pilot's own limits, so that the pilot ends the play and not the run's
  // length.
  run.until = options.longest + options.epilogue + 1;
  scenario.runs.push_back(run);
  Pilot pilot(goal, points, plan, options, out, run.fps, looks);
  // Made anew for each play, so what one play stores is not there for the next.
  MemoryStore store;
  RunOptions ro;
  ro.liveSteps = [&](World& w) { return pilot.input(w); };
  ro.afterFrame = [&](World& w) { return pilot.after(w); };
  ro.runEnded = [&](World& w, const Run&) {
    // The watch points into the goal's level, so facts are read only while that scene is the
    // active one. If the run ended before its first frame there is no watch at all.
    if (pilot.watching() && w.activeSceneName() == goal.level) {
      out.facts = pilot.watch().read(w);
      pilot.watch().note(out.facts);
    }
    if (pilot.watching()) out.progress = pilot.watch().changes();
    if (looks.atEnd) looks.atEnd(w, out);
  };
  runScenario(scenario, store, ro);
  return out;
}

}  // namespace mk
