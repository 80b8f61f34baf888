/*
 * Finds the first reason a level was not won and words it for the level's author. The goal's
 * objects are taken in order, and each question (is it shown, is there a way to it, what became of
 * the plays that went for it) returns empty when nothing stands in the way, so the first filled
 * Blocker is the answer. A gate, a hidden object or a counter leads to a further object, and the
 * same questions are asked again of that one. The ids already asked and a depth limit end such
 * chains. Ways are judged on ground built from the player's present position, first with the
 * things that can open, then without them, then for a very thin walker.
 */
#include "host/playtest/blockers.h"

#include "host/frame/world.h"
#include "host/level/scene.h"
#include "host/playtest/ground.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/weapon.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace mk {

namespace {

// A walker this thin passes wherever there is any gap at all.
constexpr float kThin = 0.05f;

std::string quoted(const std::string& id) { return "'" + id + "'"; }

// The class of the first component stands for the object; front() needs the test for an object
// without components.
std::string classOf(const SceneObject& o) {
  return o.components().empty() ? std::string() : o.components().front()->classInfo().name;
}

std::string named(const SceneObject& o) {
  const std::string c = classOf(o);
  return c.empty() ? quoted(o.id()) : fmt::format("'{}' ({})", o.id(), c);
}

// Joins the ids as a sentence does: a, b and c give 'a', 'b' and 'c'. The test for the first id
// comes before the one for the last, so a single id gets no "and".
std::string list(const std::vector<std::string>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i == 0 ? "" : i + 1 == ids.size() ? " and " : ", ") + quoted(ids[i]);
  return out;
}

// Gives x and z only, the two axes of the ground; the height is left out.
std::string place(Vec3 p) { return fmt::format("({:.1f}, {:.1f})", p.x, p.z); }

// Where the player has to stand for an object: inside its volume, or near enough to use or shoot it.
struct Spot {
  const SceneObject* object = nullptr;
  Approach approach = Approach::Enter;
  GroundSolid volume;
  // For Enter this only marks the map and guides the ground; for Use and Fire the reach is
  // measured from it.
  Vec3 aim{0};
  float reach = 0;
  // Entering is met by a cell whose centre lies in the footprint or which touches the volume, so a
  // volume smaller than a cell can still be met between centres. Use and Fire measure level
  // distance and ignore height.
  bool accepts(const Ground& g, int cell) const {
    const Vec3 c = g.centreOf(cell);
    if (approach == Approach::Enter) return footprintDistance(c, volume) == 0 || g.touches(c, volume);
    return glm::length(glm::vec2{c.x - aim.x, c.z - aim.z}) <= reach;
  }
  // The level distance left to the footprint or to the edge of the reach, 0 once inside: 5 units
  // from the aim with a reach of 2 gives 3.
  float guess(Vec3 p) const {
    if (approach == Approach::Enter) return footprintDistance(p, volume);
    return std::max(0.0f, glm::length(glm::vec2{p.x - aim.x, p.z - aim.z}) - reach);
  }
};

// One walk along a route, a point every half cell: the cells it passes through.
std::vector<Vec3> along(Vec3 from, const Route& r, float stepLength) {
  std::vector<Vec3> out{from};
  Vec3 last = from;
  for (const Vec3& c : r.corners) {
    const float len = glm::length(glm::vec2{c.x - last.x, c.z - last.z});
    // Rounding up keeps the points no further apart than stepLength: 2.5 units at a step of 1
    // become 3 pieces of about 0.83. At least one piece is made, so a corner that falls on the
    // last point does not divide by zero.
    const int n = std::max(1, static_cast<int>(std::ceil(len / stepLength)));
    for (int i = 1; i <= n; ++i) out.push_back(last + (c - last) * (static_cast<float>(i) / static_cast<float>(n)));
    last = c;
  }
  return out;
}

class Explaining {
 public:
  Explaining(World& w, const Goal& goal, const LevelPoints& points, const SearchResult& result)
      : w_(w), goal_(goal), points_(points), result_(result) {
    player_ = findPlayerObject(w);
    // Without a player object the ways start at the origin, with a default walker.
    from_ = player_ ? player_->position() : Vec3{0};
    walker_ = player_ ? walkerOf(*player_) : Walker{};
    // Ids the play has already removed from the world are skipped, so the set holds only objects
    // that were still there.
    for (const std::string& id : points.opening)
      if (const SceneObject* o = w.findById(id)) opening_.insert(o);
  }

  Blocker goal();

 private:
  // Why an object was not done: shown, reached, taken. Empty when nothing stands in its way.
  std::optional<Blocker> object(const std::string& id, int depth);
  std::optional<Blocker> shown(const SceneObject& o, int depth);
  std::optional<Blocker> counted(const Counting& c, const SceneObject& target, int depth);
  std::optional<Blocker> collected(const Counting& c, const SceneObject& target, int depth);
  std::optional<Blocker> way(const SceneObject& o, Approach approach, int depth);
  std::optional<Blocker> through(const SceneObject& gate, const SceneObject& target, int depth);
  std::optional<Spot> spotOf(const SceneObject& o, Approach approach) const;
  std::optional<Route> routeTo(const Ground& g, const Spot& s) const {
    return g.route(
        from_, [&](int c) { return s.accepts(g, c); }, [&](Vec3 p) { return s.guess(p); });
  }
  Ground ground(const GroundOptions& o, const Spot& s) const { return Ground(w_, walker_, player_, {from_, s.aim}, o); }
  std::vector<Vec3> wayOf(const Route& r) const {
    std::vector<Vec3> out{from_};
    out.insert(out.end(), r.corners.begin(), r.corners.end());
    return out;
  }
  // A point of any approach will do here; collected() is stricter and asks for Use or Enter.
  bool pointed(const std::string& id) const {
    return std::any_of(points_.points.begin(), points_.points.end(), [&](const Point& p) { return p.id == id; });
  }

  std::optional<Blocker> tried(const SceneObject& o, Approach approach);

  World& w_;
  const Goal& goal_;
  const LevelPoints& points_;
  const SearchResult& result_;
  const SceneObject* player_ = nullptr;
  Vec3 from_{0};
  Walker walker_;
  std::set<const SceneObject*> opening_;
  std::set<std::string> asked_;  // objects explained already on this chain (a loop of namings ends)
  std::vector<Vec3> way_;        // the last way found past what can open
};

// Empty only for Enter on an object without a collider. Use and Fire give a spot in each case,
// which through() relies on when it reads the spot of a key untested.
std::optional<Spot> Explaining::spotOf(const SceneObject& o, Approach approach) const {
  Spot s;
  s.object = &o;
  s.approach = approach;
  s.aim = aimOf(o);
  if (approach == Approach::Enter) {
    if (!o.collider()) return std::nullopt;
    s.volume = solidOf(o);
  } else {
    s.reach = approach == Approach::Fire ? fireReach(w_) : kUseReach;
  }
  return s;
}

Blocker Explaining::goal() {
  // The order of the goal's objects decides: the first with a reason ends the explanation. A
  // Stored or Scene goal has no objects and goes straight to the answer below.
  for (const std::string& id : goal_.objects())
    if (auto b = object(id, 0)) return *b;
  Blocker b;
  b.objective = goal_.words();
  b.why = "every object on the way to it can be reached, and no play that wins was found";
  b.found = false;
  return b;
}

std::optional<Blocker> Explaining::object(const std::string& id, int depth) {
  // An id stays in asked_ once it is entered, so when A is named by B and B by A, the second
  // question about A comes back empty. The depth is tested first, so an id refused for its depth
  // is not entered.
  if (depth > 12 || !asked_.insert(id).second) return std::nullopt;
  const SceneObject* o = w_.findById(id);
  if (!o) return std::nullopt;  // taken or removed: done
  // For a hidden object the question is what should have shown it; the way to it is not looked at.
  if (!o->active()) return shown(*o, depth);
  for (const Approach a : {Approach::Enter, Approach::Use, Approach::Fire})
    if (points_.point(id, a)) {
      // The ground is asked first. tried() words its answer as if the way were clear, so it may
      // only follow an empty answer from way().
      if (auto b = way(*o, a, depth)) return b;
      if (auto b = tried(*o, a)) return b;
    }
  // An object without a point of its own that is counted, switched or named: what it waits for.
  for (const Counting& c : points_.counters)
    if (c.by == id)
      if (auto b = counted(c, *o, depth)) return b;
  // A volume that acts for something other than the player (an enemy entering it, say).
  if (const Collider* col = o->collider(); col && col->trigger())
    for (const auto& c : o->components())
      if (c->classInfo().needsVolume && !points_.point(id, Approach::Enter) && !c->classInfo().hostOwned) {
        // Reached when the component needs a volume, is not the host's own, and the search has no
        // Enter point for this object.
        Blocker b;
        b.objective = fmt::format("reach {}", named(*o));
        b.why = fmt::format("its volume {}, never for the player", c->classInfo().volumeDoc);
        b.object = id;
        b.marks.push_back(aimOf(*o));
        return b;
      }
  return std::nullopt;
}

std::optional<Blocker> Explaining::shown(const SceneObject& o, int depth) {
  const SceneObject* hidden = &o;
  // Runs up to the root without stopping, so the topmost ancestor switched off wins: with both a
  // menu and the canvas above it off, it is the canvas that has to be shown first.
  for (const SceneObject* p = &o; p; p = p->parent())
    if (!p->activeSelf()) hidden = p;
  auto it = points_.namedBy.find(hidden->id());
  std::vector<NamedBy> namers = it == points_.namedBy.end() ? std::vector<NamedBy>{} : it->second;
  // Namers no longer in the world can show nothing. Dropping them also means that findById in the
  // loop below finds its object.
  std::erase_if(namers, [&](const NamedBy& n) { return !w_.findById(n.by); });
  if (namers.empty()) {
    Blocker b;
    b.objective = fmt::format("show {}", named(o));
    b.why = hidden == &o ? fmt::format("{} starts hidden and nothing in the level names it, so nothing shows it", quoted(o.id()))
                         : fmt::format("{} lies under {}, which starts hidden and which nothing in the level names",
                                       quoted(o.id()), quoted(hidden->id()));
    b.proven = true;
    b.object = o.id();
    b.marks.push_back(aimOf(o));
    return b;
  }
  // Namers of smaller depth are explained first; equal depths keep the order they were listed in.
  std::stable_sort(namers.begin(), namers.end(),
                   [&](const NamedBy& a, const NamedBy& b) { return points_.depthOf(a.by) < points_.depthOf(b.by); });
  for (const NamedBy& n : namers) {
    const SceneObject* by = w_.findById(n.by);
    // What the namer waits for comes before the namer itself: its counters, then its collectors,
    // and only then whether the player can get to it.
    for (const Counting& c : points_.counters)
      if (c.by == n.by)
        if (auto b = counted(c, o, depth + 1)) return b;
    for (const Counting& c : points_.collectors)
      if (c.by == n.by)
        if (auto b = collected(c, o, depth + 1)) return b;
    if (auto b = object(by->id(), depth + 1)) return b;
  }
  // No namer has anything in its way, so there is no reason here and the caller goes on to its
  // next question.
  return std::nullopt;
}

std::optional<Blocker> Explaining::counted(const Counting& c, const SceneObject& target, int depth) {
  std::vector<const SceneObject*> left;
  for (SceneObject* o : w_.findWithTag(c.tag)) left.push_back(o);
  // With none left the count is complete, and the counter is not what holds the target back.
  if (left.empty()) return std::nullopt;
  std::vector<std::string> untakeable;
  for (const SceneObject* o : left)
    if (!pointed(o->id())) untakeable.push_back(o->id());
  Blocker b;
  b.objective = fmt::format("take every object tagged \"{}\" (once none is left, the counter '{}' shows {})", c.tag, c.by,
                            quoted(target.id()));
  if (!untakeable.empty()) {
    auto it = points_.taggedAtStart.find(c.tag);
    // Objects taken before now still belong to the count. With 5 at the start, 3 left and 1 of
    // those without a point, the text says 5 are needed and 4 can be taken. The larger number is
    // used in case more carry the tag now than at the start.
    const std::size_t all = std::max(left.size(), it == points_.taggedAtStart.end() ? 0 : it->second.size());
    b.why = fmt::format(
        "the counter '{}' ({}) needs {} taken (every active object tagged \"{}\"), the level holds {} the player can take: "
        "nothing takes {} (no pickup on {}, and no ray of the player's view or use action acts on \"{}\")",
        c.by, c.className, all, c.tag, all - untakeable.size(), list(untakeable), untakeable.size() == 1 ? "it" : "them", c.tag);
    b.proven = true;
    b.object = untakeable.front();
    for (const std::string& id : untakeable) b.marks.push_back(aimOf(*w_.findById(id)));
    return b;
  }
  // All that are left have a point, so the count stopped at one of them for a reason of its own.
  for (const SceneObject* o : left)
    if (auto inner = object(o->id(), depth + 1)) return inner;
  return std::nullopt;
}

// A component that takes the objects of a tag with its ray (a tally on the player's view) and shows
// the target once it has them all: one the ray cannot hit is never taken.
std::optional<Blocker> Explaining::collected(const Counting& c, const SceneObject& target, int depth) {
  // Works as counted() does, but a Fire point alone does not make an object takeable here.
  std::vector<const SceneObject*> left;
  for (SceneObject* o : w_.findWithTag(c.tag)) left.push_back(o);
  if (left.empty()) return std::nullopt;
  std::vector<std::string> unhit;
  for (const SceneObject* o : left)
    if (!points_.point(o->id(), Approach::Use) && !points_.point(o->id(), Approach::Enter)) unhit.push_back(o->id());
  if (unhit.empty()) {
    // The ray has a point for all of them, so look for what keeps the player from one.
    for (const SceneObject* o : left)
      if (auto inner = object(o->id(), depth + 1)) return inner;
    return std::nullopt;
  }
  auto it = points_.taggedAtStart.find(c.tag);
  const std::size_t all = std::max(left.size(), it == points_.taggedAtStart.end() ? 0 : it->second.size());
  Blocker b;
  b.objective = fmt::format("take every object tagged \"{}\" ('{}' ({}) takes them with its ray, then shows {})", c.tag, c.by,
                            c.className, quoted(target.id()));
  b.why = fmt::format("'{}' ({}) needs {} taken, the level holds {} its ray can take: {} {} no collider for the ray to hit", c.by,
                      c.className, all, all - unhit.size(), list(unhit), unhit.size() == 1 ? "has" : "have");
  b.proven = true;
  b.object = unhit.front();
  for (const std::string& id : unhit) b.marks.push_back(aimOf(*w_.findById(id)));
  return b;
}

std::optional<Blocker> Explaining::way(const SceneObject& o, Approach approach, int depth) {
  const std::optional<Spot> spot = spotOf(o, approach);
  if (!spot) return std::nullopt;
  Blocker b;
  b.objective = fmt::format("{} {}", approachName(approach), named(o));
  b.object = o.id();
  b.marks.push_back(spot->aim);
  if (approach == Approach::Enter) {
    // A volume that only meets the capsule's end counts as missed: with feet at 0 and head at 1.8,
    // one from 1.8 to 3.0 is out of reach. No opened door changes this, so it is proven before any
    // ground is built.
    const float low = walker_.feet, high = walker_.head;
    if (spot->volume.top() <= low || spot->volume.bottom() >= high) {
      b.why = fmt::format(
          "its trigger volume spans the heights {:.1f} to {:.1f}, and the player's capsule {:.1f} to {:.1f}: the player never "
          "enters it (lower it, or make it taller)",
          spot->volume.bottom(), spot->volume.top(), low, high);
      b.proven = true;
      return b;
    }
  }
  const Ground now = ground({}, *spot);
  // A way exists in the world as the play left it, so nothing on the ground is to blame.
  if (routeTo(now, *spot)) return std::nullopt;
  // Without what can open (doors, switched walls, enemies), is there a way?
  GroundOptions open;
  open.without = opening_;
  const Ground opened = ground(open, *spot);
  if (const auto route = routeTo(opened, *spot)) {
    way_ = wayOf(*route);
    // Walks the opened way but looks up blockers in the ground as it stands, since that is where
    // the gates still block. Half a cell between points keeps the walk from stepping over a cell
    // it crosses.
    for (const Vec3& p : along(from_, *route, now.cell() * 0.5f))
      if (const SceneObject* gate = now.blocker(now.cellAt(p)); gate && opening_.count(gate))
        for (const SceneObject* g = gate; g; g = g->parent())
          if (points_.opening.count(g->id()) && (!g->parent() || !points_.opening.count(g->parent()->id()))) {
            // The solid met may be a part of a door, so the climb stops at the topmost opener in
            // an unbroken run of them, and that one is explained as the gate.
            if (auto inner = through(*g, o, depth)) {
              // The inner reason keeps its cause but takes this objective, as the summary names
              // what the player was after. A way found deeper down is kept.
              inner->objective = b.objective;
              if (inner->way.empty()) inner->way = way_;
              return inner;
            }
            // Ends only the climb; later points of the way may still meet a gate that has a
            // reason.
            break;
          }
    // A way exists once things open, so a missing reason must not fall through to the proven
    // answers below.
    return std::nullopt;
  }
  open.halfWidth = kThin;
  const Ground thin = ground(open, *spot);
  // From here on even the opened ground has no way, so both answers below, too narrow or walled
  // off, are proven.
  b.proven = true;
  if (const auto route = routeTo(thin, *spot)) {
    b.way = wayOf(*route);
    // The narrowest place of the thin way that the player does not fit through.
    float narrowest = std::numeric_limits<float>::infinity(), pinch = narrowest;
    std::pair<const SceneObject*, const SceneObject*> sides{nullptr, nullptr};
    Vec3 at{0};
    for (const Vec3& p : along(from_, *route, thin.cell() * 0.5f)) {
      // Only places with floor that the player's real width does not fit can be the pinch.
      if (opened.free(opened.cellAt(p)) || !opened.hasFloor(opened.cellAt(p))) continue;
      std::vector<std::pair<float, const GroundSolid*>> near;
      for (const GroundSolid& s : opened.solids()) near.push_back({footprintDistance(p, s), &s});
      if (near.size() < 2) continue;
      // Only the two nearest solids matter, so just those are put in order; with fewer than two
      // there is no gap to measure.
      std::partial_sort(near.begin(), near.begin() + 2, near.end(), [](const auto& a, const auto& c) { return a.first < c.first; });
      // The narrowest pair of sides, and the place on the way closest to both of them.
      const float gap = footprintGap(*near[0].second, *near[1].second);
      // Gaps within 0.0001 count as equal, and the smaller sum of distances to both sides then
      // wins. For posts 0.5 apart, a point between them sums to about 0.5 and one further along
      // the way to more, so the mark lands between the posts.
      if (gap < narrowest - 1e-4f)
        narrowest = gap, sides = {near[0].second->object, near[1].second->object}, pinch = near[0].first + near[1].first, at = p;
      else if (gap < narrowest + 1e-4f && near[0].first + near[1].first < pinch) pinch = near[0].first + near[1].first, at = p;
    }
    // Stays null when no point of the thin way qualified; the walls are then named instead.
    if (sides.first) {
      b.why = fmt::format(
          "{} lies where the player cannot get from the start: the only way there runs between {} and {} at {}, {:.2f} "
          "units apart, and the player's capsule is {:.2f} wide",
          quoted(o.id()), quoted(sides.first->id()), quoted(sides.second->id()), place(at), narrowest, 2 * walker_.half.x);
      b.marks.push_back(at);
      return b;
    }
  }
  // Walled off: the solids met going out from it in eight directions.
  std::vector<std::string> walls;
  // A negative cell means the aim is off the grid; no direction is then followed and the list
  // stays empty.
  const int c0 = thin.cellAt(spot->aim);
  for (int k = 0; k < 8 && c0 >= 0; ++k) {
    // Eight steps of 45 degrees, in radians, make the full circle.
    const float angle = static_cast<float>(k) * 0.785398f;
    // Goes out less than 200 units, by half cells, and stops at the first solid or at the grid's
    // edge.
    for (float d = 0; d < 200; d += thin.cell() * 0.5f) {
      const Vec3 p = spot->aim + Vec3{std::cos(angle) * d, 0, std::sin(angle) * d};
      const int c = thin.cellAt(p);
      if (c < 0) break;
      if (const SceneObject* s = thin.blocker(c)) {
        // A long wall met in several directions is listed once.
        if (std::find(walls.begin(), walls.end(), s->id()) == walls.end()) walls.push_back(s->id());
        break;
      }
    }
  }
  b.why = walls.empty() ? fmt::format("{} lies where the player cannot get from the start: there is no floor to walk there on",
                                      quoted(o.id()))
                        : fmt::format(
                              "{} lies where the player cannot get from the start: {} close it off, and nothing in the level "
                              "opens a way",
                              quoted(o.id()), list(walls));
  return b;
}

// A gate (a door, a switched wall, an enemy) stands between the player and `target`.
std::optional<Blocker> Explaining::through(const SceneObject& gate, const SceneObject& target, int depth) {
  // The objective is left blank, because way() fills in its own.
  Blocker b;
  b.object = gate.id();
  b.marks.push_back(aimOf(gate));
  for (const Lock& l : points_.locks) {
    // The first lock on this gate decides: each path below it returns or ends the search for keys,
    // and later locks are not read.
    if (l.door != gate.id()) continue;
    const Player* p = findPlayer(w_);
    std::vector<const SceneObject*> keys;
    for (const KeyItem& k : points_.keys)
      if (k.name == l.keyName)
        if (const SceneObject* o = w_.findById(k.id)) keys.push_back(o);
    if (p && p->hasKey(l.keyName)) {
      b.why = fmt::format("the door {} stands in the way, and the player carries its key '{}': it was not opened", named(gate),
                          l.keyName);
      return b;
    }
    // No key of that name is left in the world and the player carries none, so the door stays shut
    // whatever else is tried.
    if (keys.empty()) {
      // The keys it does hold, and the fields that name a key, as the classes declare them.
      std::string others, fields;
      for (const KeyItem& k : points_.keys) others += fmt::format("{}'{}' ('{}')", others.empty() ? "" : ", ", k.name, k.id);
      for (const auto& [name, info] : Registry::instance().all())
        if (!info->keyName.empty()) fields += fmt::format("{}{}.{}", fields.empty() ? "" : " or ", name, info->keyName);
      b.why = fmt::format(
          "the door {} is locked until the player carries a key named '{}', and the level holds no such key{} (the name must "
          "match exactly{})",
          named(gate), l.keyName, others.empty() ? "" : fmt::format(": its keys are named {}", others),
          fields.empty() ? "" : ", in " + fields);
      b.proven = true;
      return b;
    }
    // Where is the key? Behind the door, when the way to it needs the door open.
    for (const SceneObject* key : keys) {
      // Use needs no collider, so the spot is filled and can be read without a test.
      const auto spot = spotOf(*key, Approach::Use);
      const Ground now = ground({}, *spot);
      if (routeTo(now, *spot)) continue;  // it can be fetched: the search did not get round to it
      GroundOptions without;
      // Leaves out this gate alone. A way that appears then shows that the key lies behind this
      // very door.
      without.without = {&gate};
      if (routeTo(ground(without, *spot), *spot)) {
        b.why = fmt::format("the door {} is opened by the key {}, which lies behind it", quoted(gate.id()), quoted(key->id()));
        b.marks.push_back(aimOf(*key));
        return b;
      }
      // The key is cut off by something else, which is explained in its turn.
      if (auto inner = object(key->id(), depth + 1)) return inner;
    }
    return std::nullopt;
  }
  if (gate.get<Enemy>()) {
    b.why = fmt::format("the enemy {} stands in the way", quoted(gate.id()));
    return b;
  }
  // A wall that something switches off or moves: why that did not happen.
  if (auto inner = object(gate.id(), depth + 1)) return inner;
  // The gate itself gave no reason, so ask the objects that name it, such as a switch the player
  // could not get to.
  if (auto it = points_.namedBy.find(gate.id()); it != points_.namedBy.end())
    for (const NamedBy& n : it->second)
      if (auto inner = object(n.by, depth + 1)) return inner;
  (void)target;
  // Reached for a gate with no lock that is not an enemy; it therefore gets a reason even when no
  // chain explains it.
  b.why = fmt::format("{} stands in the way, and nothing the player did took it away", named(gate));
  return b;
}

// The way to it is clear: what became of the plays that went for it.
std::optional<Blocker> Explaining::tried(const SceneObject& o, Approach approach) {
  Blocker b;
  b.objective = fmt::format("{} {}", approachName(approach), named(o));
  b.object = o.id();
  b.marks.push_back(aimOf(o));
  // A weapon anywhere in the scene is enough to go on; whether the player holds it is not looked
  // at.
  if (approach == Approach::Fire && !std::any_of(w_.scene().ordered().begin(), w_.scene().ordered().end(),
                                                 [](const Component* c) { return dynamic_cast<const Weapon*>(c); })) {
    b.why = fmt::format(
        "the player has nothing to shoot it with: the level holds no Weapon (the player framework's weapon, which "
        "fires while \"Fire\" is held)");
    b.proven = true;
    return b;
  }
  for (const Tried& t : result_.failures) {
    // An entry of failures must carry its failure, which is read here without a test.
    const ActionFailure& f = *t.played.failure;
    // Keeps failures of this object by this approach; the index test skips a failure that lies
    // past the end of its plan.
    if (f.action >= t.plan.size() || t.plan[f.action].target != o.id() || t.plan[f.action].approach != approach) continue;
    switch (f.why) {
      case ActionFailure::Why::Stopped:
        b.why = fmt::format("walking there, the player was held by {} at {}, and the way round it was held too",
                            f.by.empty() ? std::string("a collider") : quoted(f.by), place(f.at));
        b.marks.push_back(f.at);
        return b;
      case ActionFailure::Why::Standing:
        b.why = fmt::format(
            "it still stood after {} s of fire from where the player could see it: the shots do not reach it or "
            "do not hurt it enough",
            8);
        return b;
      case ActionFailure::Why::Gone: b.why = "it was gone, or not yet shown, each time the player came for it"; return b;
      // These say nothing the ground has not already answered, so the loop goes on to the next
      // failure.
      case ActionFailure::Why::NoWay:
      case ActionFailure::Why::OutOfReach: break;
    }
  }
  return std::nullopt;
}

}  // namespace

// An answer with found false has proven false too, so it reads as "not found within the budget".
std::string Blocker::words() const {
  return fmt::format("{}: first objective not completed: {}: {}", proven ? "cannot be won" : "not found within the budget",
                     objective, why);
}

// The explainer keeps references to all four arguments, so it lives only for this call.
Blocker explain(World& world, const Goal& goal, const LevelPoints& points, const SearchResult& result) {
  return Explaining(world, goal, points, result).goal();
}

}  // namespace mk
