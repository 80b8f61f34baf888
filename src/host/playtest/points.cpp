#include "host/playtest/points.h"

#include "host/frame/world.h"
#include "host/level/scene.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/ui.h"
#include "platform/weapon.h"

#include <algorithm>
#include <deque>

namespace mk {

using nlohmann::json;

namespace {

// Locks and keys pair by a name: a class with both fields of a lock row locks its object until the
// player carries a key named so; a class with the field of a key row is such a key.
struct LockRow {
  const char* locked;  // a boolean: whether it is locked
  const char* name;    // the key it wants
};
struct KeyRow {
  const char* name;  // the key's name
};
constexpr LockRow kLockRows[] = {{"isLocked", "doorName"}};
constexpr KeyRow kKeyRows[] = {{"itemName"}};

// The longest a countdown a class names may run: a stay longer than this is not waited out.
constexpr float kLongestDwell = 150;

json valueOf(const Component& c, const char* field) {
  const FieldInfo* f = c.classInfo().field(field);
  return f ? fieldValue(*f, f->address(c)) : json();
}

bool hasCollider(const SceneObject& o) {
  if (o.collider()) return true;
  for (const SceneObject* ch : o.children())
    if (hasCollider(*ch)) return true;
  return false;
}

// A volume's class acts for the player: it tests no tag but "Player" (a door's volume that opens
// for enemies does not).
bool actsForPlayer(const ClassInfo& info) {
  return std::none_of(info.tags.begin(), info.tags.end(),
                      [](const TagUse& t) { return t.role == TagRole::Reacts && t.tag != "Player"; });
}

float dwellOf(const Component& c) {
  float longest = 0;
  for (const FieldInfo& f : c.classInfo().fields) {
    if (f.visibility != Visibility::Public || f.unit != "s") continue;
    const json v = fieldValue(f, f.address(c));
    if (v.is_number()) longest = std::max(longest, v.get<float>());
  }
  return std::clamp(longest + 1, 1.0f, kLongestDwell);
}

bool clickLeadsOn(const Button& b) {
  // The pause and failure screens' buttons leave the level or play it again: never clicked.
  for (const Listener& l : b.onClick.listeners)
    if (const ClassInfo* info = Registry::instance().find(l.className); info && info->family != "menus") return true;
  return false;
}

}  // namespace

const char* approachName(Approach a) {
  switch (a) {
    case Approach::Enter: return "enter";
    case Approach::Use: return "use";
    case Approach::Fire: return "fire";
    case Approach::Click: return "click";
    case Approach::Wait: return "wait";
  }
  return "";
}

const Point* LevelPoints::point(const std::string& id, Approach a) const {
  for (const Point& p : points)
    if (p.id == id && p.approach == a) return &p;
  return nullptr;
}

Vec3 aimOf(const SceneObject& o) {
  if (const Collider* c = o.collider()) return o.position() + o.rotation() * c->center();
  for (const SceneObject* ch : o.children())
    if (hasCollider(*ch)) return aimOf(*ch);
  return o.position();
}

LevelPoints readPoints(World& world, const Goal& goal) {
  LevelPoints lp;
  lp.usableTags.insert("Usable");  // the player framework's use action takes what carries it
  const SceneObject* player = findPlayerObject(world);
  const SceneObject* view = world.mainCamera();
  std::vector<SceneObject*> all;
  forEachInTrees(world.roots(), [&](SceneObject& o) { all.push_back(&o); });
  std::map<std::string, std::vector<std::string>> tagged;
  for (SceneObject* o : all) {
    tagged[o->tag()].push_back(o->id());
    for (const auto& c : o->components()) {
      const ClassInfo& info = c->classInfo();
      // What it acts on or calls leads on; what it only uses (a text, a sound source) does not.
      for (const FieldInfo& f : info.fields) {
        if (f.visibility != Visibility::Public) continue;
        namedObjects(f, fieldValue(f, f.address(*c)), "", [&](const std::string&, const std::string& id, Naming how) {
          if (how != Naming::Component && id != o->id() && world.findById(id))
            lp.namedBy[id].push_back({o->id(), info.name, f.name});
        });
      }
      for (const TagUse& t : info.tags) {
        if (t.role == TagRole::Counts) lp.counters.push_back({o->id(), info.name, t.tag});
        if (t.role == TagRole::ActsOn) lp.usableTags.insert(t.tag);
      }
      for (const LockRow& row : kLockRows)
        if (info.field(row.locked) && info.field(row.name) && valueOf(*c, row.locked) == true)
          lp.locks.push_back({o->id(), info.name, valueOf(*c, row.name).get<std::string>()});
      for (const KeyRow& row : kKeyRows)
        if (const FieldInfo* f = info.field(row.name); f && f->type == &fieldtypes::string)
          lp.keys.push_back({o->id(), info.name, valueOf(*c, row.name).get<std::string>()});
    }
  }
  // The points, in scene order.
  for (SceneObject* o : all) {
    if (o == player || o == view) continue;
    if (const Collider* col = o->collider(); col && col->trigger() && col->enabled())
      for (const auto& c : o->components()) {
        const ClassInfo& info = c->classInfo();
        if (info.needsVolume && !info.hostOwned && actsForPlayer(info)) {
          lp.points.push_back({Approach::Enter, o->id(), info.name, dwellOf(*c)});
          break;
        }
      }
    if (lp.usableTags.count(o->tag()) && hasCollider(*o)) {
      std::string by = "the use action";
      if (!o->components().empty()) by = o->components().front()->classInfo().name;
      lp.points.push_back({Approach::Use, o->id(), by, 1});
    }
    if (o->get<Enemy>()) lp.points.push_back({Approach::Fire, o->id(), "Enemy", 1});
    if (const Button* b = o->get<Button>(); b && clickLeadsOn(*b)) lp.points.push_back({Approach::Click, o->id(), "Button", 1});
  }
  // What leads to the goal, breadth first from its objects; then the ways that open, and what opens them.
  std::deque<std::string> todo;
  auto reach = [&](const std::string& id, int d) {
    if (id.empty() || lp.depth.count(id)) return;
    if (const SceneObject* o = world.findById(id); !o || o == player || o == view) return;
    lp.depth[id] = d;
    todo.push_back(id);
  };
  auto spread = [&] {
    while (!todo.empty()) {
      const std::string id = todo.front();
      todo.pop_front();
      const int d = lp.depth[id];
      const SceneObject* o = world.findById(id);
      // Shown only when what holds it is shown too.
      for (const SceneObject* p = o->parent(); p; p = p->parent())
        if (!p->activeSelf()) reach(p->id(), d);
      for (const NamedBy& n : lp.namedBy[id]) reach(n.by, d + 1);
      for (const Counting& c : lp.counters)
        if (c.by == id)
          for (const std::string& t : tagged[c.tag]) reach(t, d + 1);
      for (const Lock& l : lp.locks)
        if (l.door == id)
          for (const KeyItem& k : lp.keys)
            if (k.name == l.keyName) reach(k.id, d + 1);
    }
  };
  for (const Counting& c : lp.counters)
    for (const std::string& id : tagged[c.tag])
      if (const SceneObject* o = world.findById(id); o && o->active()) lp.taggedAtStart[c.tag].push_back(id);
  for (const std::string& id : goal.objects()) reach(id, 0);
  if (goal.kind == Goal::Kind::Stored || goal.kind == Goal::Kind::Scene)
    for (SceneObject* o : all)
      for (const auto& c : o->components())
        if (goal.kind == Goal::Kind::Stored
                ? std::count(c->classInfo().storedKeys.begin(), c->classInfo().storedKeys.end(), goal.name) > 0
                : endsLevel(c->classInfo()))
          reach(o->id(), 0);
  spread();
  for (SceneObject* o : all) {
    const Collider* col = o->collider();
    if (!col || col->trigger() || o == player) continue;
    bool opens = !o->components().empty() || lp.namedBy.count(o->id());
    for (const SceneObject* p = o->parent(); p && !opens; p = p->parent())
      opens = !p->components().empty() || lp.namedBy.count(p->id());
    if (opens) lp.opening.insert(o->id());
  }
  // An enemy on the way to the goal is shot with the player's weapon: what hands it over leads on too.
  int nearestEnemy = -1;
  for (const Point& p : lp.points)
    if (p.approach == Approach::Fire && lp.depth.count(p.id) && (nearestEnemy < 0 || lp.depth[p.id] < nearestEnemy))
      nearestEnemy = lp.depth[p.id];
  if (nearestEnemy >= 0)
    for (SceneObject* o : all)
      if (Weapon* weapon = o->get<Weapon>())
        if (SceneObject* holder = weapon->holder()) reach(holder->id(), nearestEnemy + 1);
  spread();
  for (const std::string& id : lp.opening) reach(id, 100);
  for (const Lock& l : lp.locks) reach(l.door, 100);
  spread();
  for (Point& p : lp.points)
    if (const SceneObject* o = world.findById(p.id)) p.at = aimOf(*o);
  for (const auto& [id, d] : lp.depth) {
    int n = 0;
    if (const SceneObject* o = world.findById(id))
      for (const auto& c : o->components())
        for (const FieldInfo& f : c->classInfo().fields)
          n += f.type == &fieldtypes::boolean && f.visibility == Visibility::Public;
    lp.switches[id] = n;
  }
  return lp;
}

}  // namespace mk
