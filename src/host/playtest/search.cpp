/*
 * A best-first search over plans, in which each plan is played from the level's start and what can
 * be done as that play ends gives the plans one action longer. The queue takes the plan with the
 * most progress first, and a plan that leaves the same facts as an earlier one goes on only if it
 * got there sooner. The search stops at the first win, when the queue is empty or when the frames
 * played use up the budget. Without a win it returns the best plan met, along with samples of
 * failures and deaths for the explanation.
 */
#include "host/playtest/search.h"

#include "host/frame/world.h"

#include <fmt/format.h>
#include "platform/player.h"
#include "platform/ui.h"

#include <algorithm>
#include <chrono>
#include <queue>
#include <set>

namespace mk {

namespace {

// Each death carries a whole play, inputs and trail included, so only the first few are kept.
constexpr std::size_t kDeathsKept = 8;

// A disabled collider of its own doesn't rule an object out: an enabled one on an active child is
// enough.
bool enabledCollider(const SceneObject& o) {
  if (o.collider() && o.collider()->enabled()) return true;
  for (const SceneObject* c : o.children())
    if (c->active() && enabledCollider(*c)) return true;
  return false;
}

// What can be done at the points as the world stands: nearer the goal first, then nearer the player.
std::vector<Action> available(World& w, const LevelPoints& points) {
  const SceneObject* player = findPlayerObject(w);
  const Vec3 at = player ? player->position() : Vec3{0};
  const bool armed = heldWeapon(w) != nullptr;
  struct Ranked {
    int depth;
    float distance;
    std::size_t order;
    Action action;
  };
  std::vector<Ranked> ranked;
  for (std::size_t i = 0; i < points.points.size(); ++i) {
    const Point& p = points.points[i];
    const SceneObject* o = w.findById(p.id);
    // Inside the switch, `continue` drops the point and `break` keeps it.
    if (!o || !o->active()) continue;
    switch (p.approach) {
      case Approach::Enter:
        if (!o->collider()->enabled()) continue;
        break;
      case Approach::Use:
        if (!enabledCollider(*o)) continue;
        break;
      case Approach::Fire: {
        const Enemy* e = o->get<Enemy>();
        if (!e || e->hitPoints <= 0 || !armed) continue;
        break;
      }
      case Approach::Click: {
        const Button* b = o->get<Button>();
        if (!b || !b->interactable) continue;
        break;
      }
      case Approach::Wait: break;
    }
    const Vec3 aim = aimOf(*o);
    // Distance is measured on the ground, without height, and only decides between equal depths: a
    // point of depth 0 at 30 units comes before one of depth 1 at 2 units. The scene order settles
    // ties, so the same world gives the same list.
    ranked.push_back({points.depthOf(p.id), glm::length(glm::vec2{aim.x - at.x, aim.z - at.z}), i, {p.approach, p.id}});
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.order < b.order;
  });
  std::vector<Action> out;
  for (const Ranked& r : ranked) out.push_back(r.action);
  out.push_back({Approach::Wait, ""});  // last: standing still, for what comes in its own time
  return out;
}

// One plan with what its play left; `next` is read from the world as that play ends, since the
// world is not kept.
struct Node {
  std::vector<Action> plan;
  Played played;
  std::vector<int> facts;
  std::vector<Action> next;
  int progress = 0;
  long id = 0;
};

// The queue puts its greatest element on top, so "less" means worse here: less progress, then a
// later end of the plan, then a higher id. Progress 3 at frame 900 beats 2 at 300, but loses to 3
// at 600.
struct Worse {
  bool operator()(const Node* a, const Node* b) const {
    if (a->progress != b->progress) return a->progress < b->progress;
    if (a->played.planEndFrame != b->played.planEndFrame) return a->played.planEndFrame > b->played.planEndFrame;
    return a->id > b->id;
  }
};

}  // namespace

SearchResult search(const std::shared_ptr<const Game>& game, const Goal& goal, const LevelPoints& points,
                    const SearchOptions& options) {
  const auto began = std::chrono::steady_clock::now();
  // The budget is counted in simulated frames, not in time on the clock, so a slower machine tries
  // the same plans.
  const long budget = static_cast<long>(options.budget * kFramesPerBudgetSecond);
  SearchResult result;
  SearchOptions own = options;
  if (!own.play.grounds) own.play.grounds = std::make_shared<GroundCache>();
  // Nodes are held by pointer, so those in the queue and `best` stay valid as the vector grows.
  std::vector<std::unique_ptr<Node>> nodes;
  auto evaluate = [&](std::vector<Action> plan) {
    auto n = std::make_unique<Node>();
    n->plan = std::move(plan);
    n->id = static_cast<long>(nodes.size());
    PlayLooks looks;
    // The look refers to the local `n`, so it must run within `play`, before `n` is moved into
    // `nodes`.
    looks.atEnd = [&](World& w, const Played&) { n->next = available(w, points); };
    n->played = play(game, goal, points, n->plan, own.play, looks);
    ++result.plays;
    result.frames += n->played.frames;
    n->facts = n->played.facts;
    n->progress = n->played.progress;
    if (options.note) {
      std::string plan;
      for (const Action& a : n->plan) plan += (plan.empty() ? "" : ", ") + a.words();
      const Played& p = n->played;
      std::string how = p.won       ? "won"
                        : p.dead    ? "froze"
                        : p.failure ? fmt::format("action {} failed ({})", p.failure->action + 1, static_cast<int>(p.failure->why))
                                    : "ended";
      options.note(fmt::format("  [{}] {} -> {} at {:.2f} s, progress {}", n->id, plan.empty() ? "(nothing)" : plan, how,
                               p.endFrame / 60.0, n->progress));
    }
    nodes.push_back(std::move(n));
    return nodes.back().get();
  };
  auto finish = [&](const Node& n, bool won) {
    result.won = won;
    result.plan = n.plan;
    result.played = n.played;
    result.progress = n.progress;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
  };
  // The empty plan is played first: it wins a level that needs no input, and its end gives the
  // first actions to try.
  Node* root = evaluate({});
  if (root->played.won) return finish(*root, true);
  std::priority_queue<Node*, std::vector<Node*>, Worse> open;
  std::map<std::vector<int>, long> seen;  // the facts a plan left, and the earliest its plan was over
  seen[root->facts] = root->played.planEndFrame;
  open.push(root);
  const Node* best = root;
  std::set<std::pair<int, std::string>> failedOnce;  // (why, target): each explained once
  bool cut = false;
  while (!open.empty() && !cut) {
    Node* n = open.top();
    open.pop();
    if (n->plan.size() >= options.longestPlan) continue;
    for (const Action& a : n->next) {
      // Checked before each play, not during it, so the last play may run past the budget.
      if (result.frames >= budget) {
        cut = true;
        break;
      }
      // The same action is not repeated at once, which also keeps plans from growing by one wait
      // after another.
      if (!n->plan.empty() && n->plan.back() == a) continue;
      std::vector<Action> plan = n->plan;
      plan.push_back(a);
      Node* child = evaluate(std::move(plan));
      if (child->played.won) return finish(*child, true);
      // A failed plan is not extended, since every longer one would fail at the same action. Two
      // plans that find no way to the same target leave one entry, the first.
      if (child->played.failure) {
        if (failedOnce.insert({static_cast<int>(child->played.failure->why), a.target}).second)
          result.failures.push_back({child->plan, child->played, child->progress});
        continue;
      }
      if (child->played.dead) {
        if (result.deaths.size() < kDeathsKept) result.deaths.push_back({child->plan, child->played, child->progress});
        continue;
      }
      // If these facts were first left at frame 500, a plan leaving them at 700 is dropped, while
      // one at 400 lowers the mark and goes on.
      auto [it, fresh] = seen.try_emplace(child->facts, child->played.planEndFrame);
      if (!fresh) {
        if (it->second <= child->played.planEndFrame) continue;
        it->second = child->played.planEndFrame;
      }
      if (Worse()(best, child)) best = child;
      open.push(child);
    }
  }
  // True when the queue ran empty within the budget; plans not extended because of `longestPlan`
  // don't change that.
  result.exhausted = !cut;
  return finish(*best, false);
}

}  // namespace mk
