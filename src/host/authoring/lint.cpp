// The linter's rules and how a scene goes through them: each scene document flattened into its
// objects and components, every rule run on each (unless the object's `lint.ignore` names it), and
// what the whole game has gathered first (its locks and keys, the scenes that set time going), so a
// key in one scene finds its door in another. The rules know no class by name: what a class locks,
// gives, counts, loads or needs comes from its declaration (platform/declare.h).
//
// Index of this file:
//   1. The scene as the rules see it
//   2. The rules
//   3. One scene through every rule
//   4. Scenes, games and a warning's line
#include "host/authoring/lint.h"

#include "host/level/fields.h"
#include "host/level/game.h"
#include "platform/declare.h"
#include "platform/nearest_name.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace mk {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// The scene as the rules see it

namespace {

// One object of a scene document as the rules see it.
struct Obj {
  const json* doc;
  std::string id, tag, pointer;
  const Obj* parent = nullptr;  // null at the top of the scene
  bool active = true;
};

struct Comp {
  const Obj* obj;
  const json* doc;
  const ClassInfo* info;
  std::string pointer;
};

// What the rules read of the game as a whole (of the scene alone, without one).
struct GameFacts {
  std::set<std::string> lockNames;  // the names of the keys that the locked locks need
  std::set<std::string> keyNames;   // the names of the keys that objects give
  std::set<std::string> restoring;  // the scenes with a component that sets the time scale to 1 at its creation
  std::set<std::string> played;     // the scenes with a player (an object tagged "Player"): time must run there
};

// A scene document flattened for the rules, with the game around it when there is one.
struct Scene {
  std::string file, name;
  const Game* game = nullptr;  // null: the scene alone
  const GameFacts* facts = nullptr;
  std::vector<Obj> objects;
  std::vector<Comp> comps;
  bool hasPlayerTag = false;
  std::set<std::string> countedTags;  // the tags the scene's counters count
  std::set<std::string> usedTags;     // the tags a class declares, or a component of the scene names
  std::set<std::string> unmetTags;    // the tags the scene's components count or react to, that nothing carries
  std::set<std::string> strayTags;    // the tags objects carry that nothing uses
  std::set<std::string> switchable;   // the ids the components' object fields name: what they can switch on
  std::map<std::string, const Obj*> byId;

  bool anyTagged(const std::string& tag) const {
    return std::any_of(objects.begin(), objects.end(), [&](const Obj& o) { return o.tag == tag; });
  }
  bool anyOfClass(std::string_view cls) const {
    return std::any_of(comps.begin(), comps.end(), [&](const Comp& c) { return c.info && c.info->name == cls; });
  }
};

using Emit = std::function<void(const Comp&, std::string field, std::string message)>;

// A field's value in a component's level data, else the class's default.
json declaredValue(const ClassInfo& info, const json& component, const FieldInfo& f) {
  if (component.contains(f.name)) return component[f.name];
  const auto instance = info.make();
  return fieldValue(f, f.address(*instance));
}
json declaredValue(const ClassInfo& info, const json& component, const std::string& field) {
  const FieldInfo* f = info.field(field);
  return f ? declaredValue(info, component, *f) : json();
}
json valueOf(const Comp& c, const FieldInfo& f) { return declaredValue(*c.info, *c.doc, f); }

// The lock a component is, when its class is one and it is locked: the name of its key.
std::optional<std::string> lockedWith(const ClassInfo& info, const json& component) {
  if (info.lockName.empty()) return std::nullopt;
  if (!info.lockedFlag.empty() && declaredValue(info, component, info.lockedFlag) != true) return std::nullopt;
  const json name = declaredValue(info, component, info.lockName);
  return name.is_string() ? std::optional<std::string>(name.get<std::string>()) : std::nullopt;
}

// "DoorScript or DoorUpScript": the classes whose declaration says `has`.
std::string classesThat(bool (*has)(const ClassInfo&)) {
  std::vector<std::string> names;
  for (const auto& [name, info] : Registry::instance().all())
    if (has(*info)) names.push_back(name);
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return out;
}

// Each operation a component's event hooks and animator events call, as level data gives it.
struct Call {
  std::string field;   // "onClick/0"
  std::string target;  // the object's id
  const ClassInfo* cls;
  const OpInfo* op;
};
std::vector<Call> callsOf(const Comp& c) {
  std::vector<Call> out;
  for (const FieldInfo& f : c.info->fields) {
    const bool hook = f.type->kind == FieldKind::EventHook, events = f.type->kind == FieldKind::AnimatorEvents;
    if ((!hook && !events) || !c.doc->contains(f.name) || !(*c.doc)[f.name].is_array()) continue;
    const json& listeners = (*c.doc)[f.name];
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      const json& l = listeners[i];
      if (!l.is_object()) continue;
      const std::string call = l.value("call", "");
      const auto dot = call.find('.');
      const ClassInfo* cls = dot == std::string::npos ? nullptr : Registry::instance().find(call.substr(0, dot));
      const OpInfo* op = cls ? cls->op(call.substr(dot + 1)) : nullptr;
      if (!op) continue;
      // An animator event's target is the animator's own object unless it says otherwise.
      const std::string target = l.contains("target") && l["target"].is_string() ? l["target"].get<std::string>() : c.obj->id;
      out.push_back({fmt::format("{}/{}", f.name, i), target, cls, op});
    }
  }
  return out;
}

bool isEmpty(const json& v) {
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) || (v.is_array() && v.empty());
}

std::string str(const json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

const char* mendOf(const FieldInfo& f) {
  if (f.namesScene) return "set it to the name of a scene of the game";
  switch (f.type->kind) {
    case FieldKind::Object:
    case FieldKind::Component: return "set it to the id of an object in the scene";
    case FieldKind::Sound: return "give it a sound file";
    case FieldKind::Picture: return "give it a picture file";
    case FieldKind::Integer:
    case FieldKind::Number:
    case FieldKind::Boolean:
    case FieldKind::String:
    case FieldKind::Colour:
    case FieldKind::TextStyle:
    case FieldKind::Vector:
    case FieldKind::EventHook:
    case FieldKind::Enumeration:
    case FieldKind::List:
    case FieldKind::Record:
    case FieldKind::AnimatorEvents: break;
  }
  return "set it";
}

// Operations of the classes an object carries, by name, that take no argument.
bool receives(const json& o, const std::string& op) {
  if (!o.contains("components")) return false;
  for (const json& c : o["components"])
    if (const ClassInfo* info = Registry::instance().find(c.value("type", "")))
      if (const OpInfo* x = info->op(op); x && x->arg == ArgKind::None) return true;
  return false;
}

bool emptyValue(const json& c, const std::string& field) {
  if (!c.contains(field)) return true;
  const json& v = c[field];
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) || (v.is_array() && v.empty());
}

bool hasTriggerVolume(const json& o) {
  if (!o.contains("collider")) return false;
  const json& c = o["collider"];
  return c.value("trigger", false) && c.value("enabled", true);
}

bool carriesComponent(const json& o, std::string_view type) {
  if (!o.contains("components")) return false;
  for (const json& c : o["components"])
    if (c.value("type", "") == type) return true;
  return false;
}

bool hasComponents(const json& o) {
  if (o.contains("components") && !o["components"].empty()) return true;
  if (o.contains("children"))
    for (const json& c : o["children"])
      if (hasComponents(c)) return true;
  return false;
}

// The scene an operation a listener calls would load: named in the target's field, fixed in the
// class, or the listener's own scene again; empty when it loads none or the level data names none.
std::string sceneLoadedBy(const Scene& s, const Call& call) {
  if (call.op->reloadsScene) return s.name;
  if (!call.op->loadsScene.empty()) return call.op->loadsScene;
  if (call.op->loadsSceneIn.empty()) return {};
  const auto it = s.byId.find(call.target);
  if (it == s.byId.end() || !it->second->doc->contains("components")) return {};
  for (const json& comp : (*it->second->doc)["components"])
    if (comp.is_object() && comp.value("type", "") == call.cls->name) {
      const json v = declaredValue(*call.cls, comp, call.op->loadsSceneIn);
      return v.is_string() ? v.get<std::string>() : std::string();
    }
  return {};
}

std::string sceneNames(const Game& game) {
  std::string names;
  for (const SceneFile& sf : game.scenes) names += (names.empty() ? "'" : ", '") + sf.name + "'";
  return names;
}

std::vector<std::string> sceneList(const Game& game) {
  std::vector<std::string> out;
  for (const SceneFile& sf : game.scenes) out.push_back(sf.name);
  return out;
}

// A class found by its object's own tag (a door the ray opens) acts that way too: what it reacts to
// besides is not all it does.
bool foundByItsTag(const ClassInfo& info) {
  return std::any_of(info.tags.begin(), info.tags.end(), [](const TagUse& t) { return t.role == TagRole::Carries; });
}

// " (objects carry \"Objetive\", which nothing uses)": the likely typo, for a tag nothing carries.
std::string strays(const Scene& s) {
  if (s.strayTags.empty()) return "";
  std::string names;
  for (const std::string& t : s.strayTags) names += (names.empty() ? "\"" : ", \"") + t + "\"";
  return fmt::format(" (objects of the scene carry {}, which nothing uses)", names);
}

// ---------------------------------------------------------------------------------------------
// The rules

struct Rule {
  const char* name;                                                   // its row in lintRules(), in the same order
  std::function<void(const Scene&, const Comp&, const Emit&)> check;  // once a component
  // Once an object instead, when given; the Comp it passes on has no class.
  std::function<void(const Scene&, const Obj&, const Emit&)> checkObject = nullptr;
};

const std::vector<Rule>& rules() {
  static const std::vector<Rule> all = {
      {"level-end-past-scenes",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (!s.game) return;
         const int n = static_cast<int>(s.game->scenes.size());
         for (const FieldInfo& f : c.info->fields) {
           if (!f.namesBuildIndex || f.visibility != Visibility::Public) continue;
           const json v = valueOf(c, f);
           if (!v.is_number_integer() || (v.get<int>() >= 0 && v.get<int>() < n)) continue;
           emit(c, f.name,
                fmt::format("loads build index {}, but the game has {} scenes (0 to {}): reaching it ends nothing; "
                            "set it to the index of a scene in the game file",
                            v.get<int>(), n, n - 1));
         }
       }},
      {"no-player",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (s.hasPlayerTag) return;
         for (const TagUse& t : c.info->tags)
           if (t.tag == "Player") {
             emit(c, "",
                  fmt::format("acts on the object tagged \"Player\", and scene '{}' has none: it never acts; "
                              "tag the player's object \"Player\"",
                              s.name));
             return;
           }
       }},
      {"no-main-camera",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (c.info->name != "Player" || s.anyOfClass("MainCamera")) return;
         emit(c, "",
              "the scene has a player and no MainCamera: there is no view, no look and no interaction ray; "
              "give the player's view (a child of the player) a MainCamera whose player is this object");
       }},
      {"no-volume",
       [](const Scene&, const Comp& c, const Emit& emit) {
         if (!c.info->needsVolume || hasTriggerVolume(*c.obj->doc)) return;
         const bool some = c.obj->doc->contains("collider");
         emit(c, "",
              fmt::format("works through its trigger volume ({}), and its object has {}: it never acts; give "
                          "the object a collider with \"trigger\": true",
                          c.info->volumeDoc.empty() ? "what enters it" : c.info->volumeDoc,
                          some ? "a collider that is not an enabled trigger" : "no collider"));
       }},
      {"wrong-tag",
       [](const Scene&, const Comp& c, const Emit& emit) {
         for (const TagUse& t : c.info->tags)
           if (t.role == TagRole::Carries && c.obj->tag != t.tag)
             emit(c, "",
                  fmt::format("is found by the tag \"{}\" ({}), and its object is tagged \"{}\": it is never "
                              "used; tag the object \"{}\"",
                              t.tag, t.doc, c.obj->tag, t.tag));
       }},
      {"nothing-to-count",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         for (const TagUse& t : c.info->tags)
           if (t.role == TagRole::Counts && !s.anyTagged(t.tag))
             emit(c, "",
                  fmt::format("counts the objects tagged \"{}\", and none is: its mission completes on the first "
                              "frame; tag the objects to collect \"{}\"{}",
                              t.tag, t.tag, strays(s)));
       }},
      {"missing-component",
       [](const Scene&, const Comp& c, const Emit& emit) {
         for (const std::string& need : c.info->needs)
           if (!carriesComponent(*c.obj->doc, need))
             emit(c, "",
                  fmt::format("shows what it has through a {} on its own object, and there is none: nothing "
                              "is shown; add a {{\"type\": \"{}\"}} component to the object",
                              need, need));
       }},
      {"switches-nothing",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         // A pickup that a counter counts does its part by going.
         std::vector<std::string> targets;
         for (const FieldInfo& f : c.info->fields)
           if (f.switchTarget && f.visibility == Visibility::Public) targets.push_back(f.name);
         if (!c.info->needsVolume || targets.empty() || s.countedTags.count(c.obj->tag)) return;
         for (const std::string& f : targets)
           if (!emptyValue(*c.doc, f)) return;
         std::string names;
         for (const std::string& f : targets) names += (names.empty() ? "" : ", ") + f;
         emit(c, targets.front(),
              fmt::format("switches nothing: none of {} is set, so working it has no effect; set them to the ids of "
                          "the objects it turns on and off",
                          names));
       }},
      {"key-without-door",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (c.info->keyName.empty()) return;
         const std::string name = str(valueOf(c, *c.info->field(c.info->keyName)));
         if (name.empty() || s.facts->lockNames.count(name)) return;  // an empty one is the empty-reference rule's
         static const std::string locks = classesThat([](const ClassInfo& i) { return !i.lockName.empty(); });
         emit(c, c.info->keyName,
              fmt::format("the key '{}' opens no door: no locked {}{} needs a key of that name (matched exactly){}; "
                          "set {} to the name the door it opens needs",
                          name, locks, s.game ? " in the game" : " in the scene",
                          didYouMean(name, {s.facts->lockNames.begin(), s.facts->lockNames.end()}), c.info->keyName));
       }},
      {"lock-without-key",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         const auto name = lockedWith(*c.info, *c.doc);
         if (!name || name->empty() || s.facts->keyNames.count(*name)) return;
         static const std::string keys = classesThat([](const ClassInfo& i) { return !i.keyName.empty(); });
         emit(c, c.info->lockName,
              fmt::format("is locked and needs the key '{}', and no {}{} gives a key of that name{}: it never opens; "
                          "give the player that key (a {} whose name is '{}'){}",
                          *name, keys, s.game ? " in the game" : " in the scene",
                          didYouMean(*name, {s.facts->keyNames.begin(), s.facts->keyNames.end()}), keys, *name,
                          c.info->lockedFlag.empty() ? "" : fmt::format(", or set {} to false", c.info->lockedFlag)));
       }},
      {"empty-reference",
       [](const Scene&, const Comp& c, const Emit& emit) {
         for (const FieldInfo& f : c.info->fields)
           if (f.visibility == Visibility::Public && f.ifEmpty == Empty::Skips && isEmpty(valueOf(c, f)))
             emit(c, f.name, fmt::format("is empty, so {}; {}", f.ifEmptyDoc, mendOf(f)));
       }},
      {"unknown-scene",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (!s.game) return;
         const auto check = [&](const std::string& field, const std::string& name, const std::string& what) {
           if (name.empty() || s.game->indexOf(name) >= 0) return;
           emit(c, field,
                fmt::format("{} the scene '{}', and the game has none of that name{} (it has {}): nothing is "
                            "loaded; name a scene of the game file, as its scene's \"name\" spells it",
                            what, name, didYouMean(name, sceneList(*s.game)), sceneNames(*s.game)));
         };
         for (const FieldInfo& f : c.info->fields) {
           if (f.visibility != Visibility::Public) continue;
           if (f.namesScene) {
             const json v = valueOf(c, f);
             if (v.is_string()) check(f.name, v, "loads");
             else if (v.is_array())
               for (std::size_t i = 0; i < v.size(); ++i) check(fmt::format("{}/{}", f.name, i), str(v[i]), "loads");
           }
           if (f.type->kind == FieldKind::EventHook && c.doc->contains(f.name) && (*c.doc)[f.name].is_array()) {
             const json& hooks = (*c.doc)[f.name];
             for (std::size_t i = 0; i < hooks.size(); ++i) {
               const std::string call = hooks[i].value("call", "");
               const ClassInfo* cls = Registry::instance().find(call.substr(0, call.find('.')));
               const OpInfo* op = cls && call.find('.') != std::string::npos ? cls->op(call.substr(call.find('.') + 1)) : nullptr;
               if (op && op->argNamesScene && hooks[i].contains("arg"))
                 check(fmt::format("{}/{}/arg", f.name, i), str(hooks[i]["arg"]), "calls " + call + " with");
             }
           }
         }
       }},
      {"missing-in-scene",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         // Said once a scene, at the first component of the class.
         const auto first = std::find_if(s.comps.begin(), s.comps.end(), [&](const Comp& x) { return x.info == c.info; });
         if (&*first != &c) return;
         for (const ClassInfo::SceneNeed& need : c.info->sceneNeeds)
           if (!s.anyOfClass(need.type))
             emit(c, "",
                  fmt::format("relies on a {} in its scene for {}, and scene '{}' has none: {}; add an object with a "
                              "{{\"type\": \"{}\"}} component to the scene",
                              need.type, need.why, s.name, need.without, need.type));
       }},
      {"time-stays-stopped",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (!s.game) return;
         static const std::string restorers = classesThat([](const ClassInfo& i) { return i.restoresTime; });
         for (const Call& call : callsOf(c)) {
           if (!call.op->keepsTimeStopped) continue;
           const std::string loaded = sceneLoadedBy(s, call);
           // A menu's buttons answer with time stopped; a level's player does not move.
           if (loaded.empty() || s.game->indexOf(loaded) < 0 || s.facts->restoring.count(loaded) || !s.facts->played.count(loaded))
             continue;
           emit(c, call.field,
                fmt::format("calls {}.{}, which loads the scene '{}' with time still stopped (the time scale at 0), "
                            "and nothing in '{}' sets it going again: nothing moves there and the player cannot walk; "
                            "give '{}' a component that restarts time when the scene starts ({})",
                            call.cls->name, call.op->name, loaded, loaded, loaded, restorers));
         }
       }},
      {"fixed-scene-missing",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (!s.game) return;
         for (const Call& call : callsOf(c)) {
           const std::string& name = call.op->loadsScene;
           if (name.empty() || s.game->indexOf(name) >= 0) continue;
           emit(c, call.field,
                fmt::format("calls {}.{}, which always loads the scene '{}' (a name fixed in {}), and the game has no "
                            "scene of that name{} (it has {}): the call loads nothing; name one of the game's scenes "
                            "'{}' in its \"name\"",
                            call.cls->name, call.op->name, name, call.cls->name, didYouMean(name, sceneList(*s.game)),
                            sceneNames(*s.game), name));
         }
       }},
      {"tag-nobody-carries",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         for (const TagUse& t : c.info->tags)
           if (t.role == TagRole::Reacts && t.tag != "Player" && !foundByItsTag(*c.info) && !s.anyTagged(t.tag))
             emit(c, "",
                  fmt::format("reacts to the objects tagged \"{}\" ({}), and no object of the scene is: it "
                              "never acts; tag them \"{}\"{}",
                              t.tag, t.doc, t.tag, strays(s)));
         for (const FieldInfo& f : c.info->fields) {
           if (!f.namesTag || f.visibility != Visibility::Public) continue;
           const std::string tag = str(valueOf(c, f));
           if (!tag.empty() && !s.anyTagged(tag))
             emit(c, f.name,
                  fmt::format("names the tag \"{}\", and no object of the scene carries it: that part "
                              "never acts; tag the objects \"{}\", or name a tag they carry{}",
                              tag, tag, strays(s)));
         }
       }},
      {"tag-nothing-uses", nullptr,
       [](const Scene& s, const Obj& o, const Emit& emit) {
         // A tag counted or reacted to, that nothing carries, is the warning of that fault; the
         // stray tag is named there.
         if (!s.strayTags.count(o.tag) || !s.unmetTags.empty()) return;
         const std::string meant = didYouMean(o.tag, {s.usedTags.begin(), s.usedTags.end()});
         emit({&o, o.doc, nullptr, o.pointer}, "tag",
              fmt::format("carries the tag \"{}\", which no class relies on and no component of the scene names: "
                          "nothing finds the object by it; {} `missionkit classes NAME` lists the tags a class uses",
                          o.tag, meant.empty() ? "a typo?" : "a typo" + meant + ";"));
       }},
      {"target-lacks-component",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         for (const FieldInfo& f : c.info->fields) {
           if (f.targetNeeds.empty() || f.visibility != Visibility::Public) continue;
           const FieldInfo* by = f.targetNeededBy.empty() ? nullptr : c.info->field(f.targetNeededBy);
           if (by && isEmpty(valueOf(c, *by))) continue;
           const std::string id = str(valueOf(c, f));
           const std::string because = by ? fmt::format(", and {} is set", by->name) : std::string();
           if (id.empty()) {
             if (by)
               emit(c, f.name,
                    fmt::format("is empty{}: it needs an object with a {}, so {} is never done; {}", because, f.targetNeeds,
                                by->name, mendOf(f)));
             continue;
           }
           const auto it = s.byId.find(id);
           if (it != s.byId.end() && !carriesComponent(*it->second->doc, f.targetNeeds))
             emit(c, f.name,
                  fmt::format("names '{}', which carries no {}{}: that step never happens; give '{}' a "
                              "{{\"type\": \"{}\"}} component, or name an object that has one",
                              id, f.targetNeeds, because, id, f.targetNeeds));
         }
       }},
      {"operation-not-received",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         for (const FieldInfo& f : c.info->fields) {
           if (f.operationTo.empty() || f.visibility != Visibility::Public) continue;
           const std::string op = str(valueOf(c, f));
           const FieldInfo* to = c.info->field(f.operationTo);
           if (op.empty() || !to) continue;
           const std::string id = str(valueOf(c, *to));
           if (id.empty()) {
             emit(c, f.operationTo,
                  fmt::format("is empty, and {} is '{}': the operation is sent to no object; {}", f.name, op, mendOf(*to)));
             continue;
           }
           const auto it = s.byId.find(id);
           if (it != s.byId.end() && !receives(*it->second->doc, op))
             emit(c, f.name,
                  fmt::format("sends '{}' to '{}', and none of its components has an operation of that "
                              "name taking no argument: it never runs (an error is logged); name one of "
                              "its operations (`missionkit classes NAME` lists them)",
                              op, id));
         }
       }},
      {"never-active", nullptr,
       [](const Scene& s, const Obj& o, const Emit& emit) {
         if (o.active || !hasComponents(*o.doc)) return;
         for (const Obj* p = &o; p; p = p->parent)
           if (!p->id.empty() && s.switchable.count(p->id)) return;
         for (const Obj* p = o.parent; p; p = p->parent)
           if (!p->active) return;  // the inactive one above it says so
         emit({&o, o.doc, nullptr, o.pointer}, "active",
              "starts inactive, and no component of the scene has it (or an object above it) in a field that "
              "switches objects on: nothing activates it, so its components never run (an event hook that names "
              "it only calls its operations); set \"active\": true, or name it in the field that shows it "
              "(a switch target)");
       }},
  };
  // One rule for each name the reader accepts, in the same order.
  [[maybe_unused]] static const bool named = [] {
    [[maybe_unused]] const auto& names = lintRules();
    assert(names.size() == all.size());
    for (std::size_t k = 0; k < all.size(); ++k) assert(std::string_view(names[k].name) == all[k].name);
    return true;
  }();
  return all;
}

// ---------------------------------------------------------------------------------------------
// One scene through every rule

// Objects in document order; a parent is kept before its children, and `objects` is reserved so
// that the parents' addresses hold.
void collect(Scene& s, const json& list, const std::string& ptr, const Obj* parent) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& o = list[i];
    const std::string p = fmt::format("{}/{}", ptr, i);
    assert(s.objects.size() < s.objects.capacity());  // a push that moved the list would strand `parent`
    s.objects.push_back({&o, o.value("id", ""), o.value("tag", "Untagged"), p, parent, o.value("active", true)});
    const Obj* self = &s.objects.back();
    if (o.contains("children") && o["children"].is_array()) collect(s, o["children"], p + "/children", self);
  }
}

std::size_t countObjects(const json& list) {
  std::size_t n = list.size();
  for (const json& o : list)
    if (o.is_object() && o.contains("children") && o["children"].is_array()) n += countObjects(o["children"]);
  return n;
}

// What a scene's objects add to the game's facts: its locked locks, its keys, whether it restarts time.
void gather(GameFacts& facts, const std::string& scene, const json& list) {
  for (const json& o : list) {
    if (!o.is_object()) continue;
    if (o.value("tag", "") == "Player") facts.played.insert(scene);
    if (o.contains("components") && o["components"].is_array())
      for (const json& c : o["components"]) {
        const ClassInfo* info = c.is_object() ? Registry::instance().find(c.value("type", "")) : nullptr;
        if (!info) continue;
        if (auto name = lockedWith(*info, c)) facts.lockNames.insert(*name);
        if (!info->keyName.empty())
          if (const json k = declaredValue(*info, c, info->keyName); k.is_string()) facts.keyNames.insert(k.get<std::string>());
        if (info->restoresTime) facts.restoring.insert(scene);
      }
    if (o.contains("children") && o["children"].is_array()) gather(facts, scene, o["children"]);
  }
}
void gatherScene(GameFacts& facts, const std::string& scene, const json& doc) {
  if (doc.contains("objects") && doc["objects"].is_array()) gather(facts, scene, doc["objects"]);
}

std::vector<std::string> ignored(const json& o) {
  if (!o.contains("lint") || !o["lint"].is_object() || !o["lint"].contains("ignore")) return {};
  return o["lint"]["ignore"].get<std::vector<std::string>>();
}

std::vector<LintWarning> lint(Scene& s, const json& doc) {
  if (doc.contains("objects") && doc["objects"].is_array()) {
    s.objects.reserve(countObjects(doc["objects"]));
    collect(s, doc["objects"], "/objects", nullptr);
  }
  s.hasPlayerTag = s.anyTagged("Player");
  for (const Obj& o : s.objects)
    if (!o.id.empty()) s.byId.emplace(o.id, &o);
  for (const Obj& o : s.objects) {
    if (!o.doc->contains("components")) continue;
    const json& cs = (*o.doc)["components"];
    for (std::size_t i = 0; i < cs.size(); ++i)
      if (const ClassInfo* info = Registry::instance().find(cs[i].value("type", "")))
        s.comps.push_back({&o, &cs[i], info, fmt::format("{}/components/{}", o.pointer, i)});
  }
  // What can switch an object on: the object fields of the components (not an event hook's targets,
  // whose operations are called, nor the carriers of components used), by their field types.
  for (const Comp& c : s.comps)
    for (const FieldInfo& f : c.info->fields)
      if (f.visibility == Visibility::Public && c.doc->contains(f.name))
        namedObjects(f, (*c.doc)[f.name], "", [&](const std::string&, const std::string& id, Naming how) {
          if (how == Naming::Object) s.switchable.insert(id);
        });
  static const std::set<std::string> declaredTags = [] {
    std::set<std::string> all = {"Untagged", "Player"};
    for (const auto& [name, info] : Registry::instance().all())
      for (const TagUse& t : info->tags) all.insert(t.tag);
    return all;
  }();
  s.usedTags = declaredTags;
  for (const Comp& c : s.comps) {
    for (const TagUse& t : c.info->tags) {
      if (t.role == TagRole::Counts) s.countedTags.insert(t.tag);
      if ((t.role == TagRole::Counts || (t.role == TagRole::Reacts && !foundByItsTag(*c.info))) && t.tag != "Player" &&
          !s.anyTagged(t.tag))
        s.unmetTags.insert(t.tag);
    }
    for (const FieldInfo& f : c.info->fields)
      if (f.namesTag && f.visibility == Visibility::Public)
        if (const std::string t = str(valueOf(c, f)); !t.empty()) {
          s.usedTags.insert(t);
          if (!s.anyTagged(t)) s.unmetTags.insert(t);
        }
  }
  for (const Obj& o : s.objects)
    if (!s.usedTags.count(o.tag)) s.strayTags.insert(o.tag);
  std::vector<LintWarning> out;
  const auto silenced = [](const Obj& o, const char* rule) {
    const auto skip = ignored(*o.doc);
    return std::find(skip.begin(), skip.end(), rule) != skip.end();
  };
  for (const Rule& r : rules()) {
    const Emit emit = [&](const Comp& at, std::string field, std::string message) {
      out.push_back({r.name, s.file, s.name, at.obj->id, at.info ? at.info->name : std::string(), field,
                     field.empty() ? at.pointer : at.pointer + "/" + field, std::move(message)});
    };
    if (r.checkObject) {
      for (const Obj& o : s.objects)
        if (!silenced(o, r.name)) r.checkObject(s, o, emit);
      continue;
    }
    for (const Comp& c : s.comps)
      if (!silenced(*c.obj, r.name)) r.check(s, c, emit);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scenes, games and a warning's line

std::vector<LintWarning> lintScene(const json& scene, const std::string& file, const std::string& sceneName) {
  GameFacts facts;
  gatherScene(facts, sceneName, scene);
  Scene s;
  s.file = file;
  s.name = sceneName;
  s.facts = &facts;
  return lint(s, scene);
}

std::vector<LintWarning> lintGame(const Game& game) {
  GameFacts facts;
  for (const SceneFile& sf : game.scenes) gatherScene(facts, sf.name, *sf.document());
  std::vector<LintWarning> out;
  for (const SceneFile& sf : game.scenes) {
    Scene s;
    s.file = sf.path.string();
    s.name = sf.name;
    s.game = &game;
    s.facts = &facts;
    for (LintWarning& w : lint(s, *sf.document())) out.push_back(std::move(w));
  }
  return out;
}

std::vector<LintWarning> lintScene(const Game& game, const json& scene, const std::string& file, const std::string& sceneName) {
  GameFacts facts;
  for (const SceneFile& sf : game.scenes)
    if (sf.name != sceneName) gatherScene(facts, sf.name, *sf.document());
  gatherScene(facts, sceneName, scene);
  Scene s;
  s.file = file;
  s.name = sceneName;
  s.game = &game;
  s.facts = &facts;
  return lint(s, scene);
}

std::string describe(const LintWarning& w) {
  std::string where = fmt::format("scene '{}'", w.scene);
  if (!w.object.empty()) where += fmt::format(", object '{}'", w.object);
  if (!w.className.empty()) where += ", " + w.className + (w.field.empty() ? "" : "." + w.field);
  // The place as a refusal names it: the file, then the JSON pointer in it.
  return fmt::format("{}: {} [{}] ({}{}{})", where, w.message, w.rule, w.file, w.pointer.empty() ? "" : " at ", w.pointer);
}

}  // namespace mk
