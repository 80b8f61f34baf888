// The linter's rules and how a scene goes through them: each scene document flattened into its
// objects and components, every rule run on each (unless the object's `lint.ignore` names it), and
// the locked doors of the whole game gathered first, so a key in one scene finds its door in another.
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

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <functional>
#include <map>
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

// A scene document flattened for the rules, with the game around it when there is one.
struct Scene {
  std::string file, name;
  const Game* game = nullptr;  // null: the scene alone
  std::vector<Obj> objects;
  std::vector<Comp> comps;
  std::set<std::string> lockedDoorNames;  // DoorScript doorNames of every scene of the game
  bool hasPlayerTag = false;
  std::set<std::string> countedTags;  // the tags the scene's counters count
  std::set<std::string> usedTags;     // the tags a class declares, or a component of the scene names
  std::set<std::string> unmetTags;    // the tags the scene's components count or react to, that nothing carries
  std::set<std::string> strayTags;    // the tags objects carry that nothing uses
  std::set<std::string> mentioned;    // every string a component of the scene holds (object ids among them)
  std::map<std::string, const Obj*> byId;

  bool anyTagged(const std::string& tag) const {
    return std::any_of(objects.begin(), objects.end(), [&](const Obj& o) { return o.tag == tag; });
  }
  bool anyOfClass(std::string_view cls) const {
    return std::any_of(comps.begin(), comps.end(), [&](const Comp& c) { return c.info && c.info->name == cls; });
  }
};

using Emit = std::function<void(const Comp&, std::string field, std::string message)>;

// The first of a field's values: the level data's, else the class's default.
json valueOf(const Comp& c, const FieldInfo& f) {
  if (c.doc->contains(f.name)) return (*c.doc)[f.name];
  const auto instance = c.info->make();
  return fieldValue(f, f.address(*instance));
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

void strings(const json& v, std::set<std::string>& out) {
  if (v.is_string()) out.insert(v.get<std::string>());
  else if (v.is_array() || v.is_object())
    for (const json& x : v) strings(x, out);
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
         if (!s.game || !c.info->field("loadNewLevel")) return;
         const int n = static_cast<int>(s.game->scenes.size());
         const int i = c.doc->value("loadNewLevel", 0);
         if (i < 0 || i >= n)
           emit(c, "loadNewLevel",
                fmt::format("loads build index {}, but the game has {} scenes (0 to {}): reaching it ends nothing; "
                            "set it to the index of a scene in the game file",
                            i, n, n - 1));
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
         if (c.info->name != "KeyPickup") return;
         const std::string name = c.doc->value("itemName", "");
         if (s.lockedDoorNames.count(name)) return;
         emit(c, "itemName",
              fmt::format("the key '{}' opens no door: no locked DoorScript{} has doorName '{}' (matched exactly); "
                          "set itemName to the doorName of the door it opens",
                          name, s.game ? " in the game" : " in the scene", name));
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
           std::string names;
           for (const SceneFile& sf : s.game->scenes) names += (names.empty() ? "'" : ", '") + sf.name + "'";
           emit(c, field,
                fmt::format("{} the scene '{}', and the game has none of that name (it has {}): nothing is "
                            "loaded; name a scene of the game file, as its scene's \"name\" spells it",
                            what, name, names));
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
      {"tag-nobody-carries",
       [](const Scene& s, const Comp& c, const Emit& emit) {
         for (const TagUse& t : c.info->tags)
           if (t.role == TagRole::Reacts && t.tag != "Player" && !s.anyTagged(t.tag))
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
         emit({&o, o.doc, nullptr, o.pointer}, "tag",
              fmt::format("carries the tag \"{}\", which no class relies on and no component of the scene names: "
                          "nothing finds the object by it; a typo? `missionkit classes NAME` lists the tags a class "
                          "uses",
                          o.tag));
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
           if (!p->id.empty() && s.mentioned.count(p->id)) return;
         for (const Obj* p = o.parent; p; p = p->parent)
           if (!p->active) return;  // the inactive one above it says so
         emit({&o, o.doc, nullptr, o.pointer}, "active",
              "starts inactive, and no component of the scene names it or an object above it: nothing switches it on, "
              "so its components never run; set \"active\": true, or name it in the field that shows it "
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

void gatherDoors(std::set<std::string>& names, const json& list) {
  for (const json& o : list) {
    if (o.contains("components"))
      for (const json& c : o["components"])
        if (c.value("type", "") == "DoorScript" && c.value("isLocked", false)) names.insert(c.value("doorName", ""));
    if (o.contains("children") && o["children"].is_array()) gatherDoors(names, o["children"]);
  }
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
  for (const Obj& o : s.objects) {
    if (!o.id.empty()) s.byId.emplace(o.id, &o);
    if (o.doc->contains("components")) strings((*o.doc)["components"], s.mentioned);
  }
  for (const Obj& o : s.objects) {
    if (!o.doc->contains("components")) continue;
    const json& cs = (*o.doc)["components"];
    for (std::size_t i = 0; i < cs.size(); ++i)
      if (const ClassInfo* info = Registry::instance().find(cs[i].value("type", "")))
        s.comps.push_back({&o, &cs[i], info, fmt::format("{}/components/{}", o.pointer, i)});
  }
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
      if ((t.role == TagRole::Counts || t.role == TagRole::Reacts) && t.tag != "Player" && !s.anyTagged(t.tag))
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
  Scene s;
  s.file = file;
  s.name = sceneName;
  if (scene.contains("objects") && scene["objects"].is_array()) gatherDoors(s.lockedDoorNames, scene["objects"]);
  return lint(s, scene);
}

std::vector<LintWarning> lintGame(const Game& game) {
  std::set<std::string> doors;
  for (const SceneFile& sf : game.scenes)
    if (const auto doc = sf.document(); doc->contains("objects") && (*doc)["objects"].is_array())
      gatherDoors(doors, (*doc)["objects"]);
  std::vector<LintWarning> out;
  for (const SceneFile& sf : game.scenes) {
    Scene s;
    s.file = sf.path.string();
    s.name = sf.name;
    s.game = &game;
    s.lockedDoorNames = doors;
    for (LintWarning& w : lint(s, *sf.document())) out.push_back(std::move(w));
  }
  return out;
}

std::vector<LintWarning> lintScene(const Game& game, const json& scene, const std::string& file, const std::string& sceneName) {
  Scene s;
  s.file = file;
  s.name = sceneName;
  s.game = &game;
  for (const SceneFile& sf : game.scenes)
    if (sf.name != sceneName)
      if (const auto doc = sf.document(); doc->contains("objects") && (*doc)["objects"].is_array())
        gatherDoors(s.lockedDoorNames, (*doc)["objects"]);
  if (scene.contains("objects") && scene["objects"].is_array()) gatherDoors(s.lockedDoorNames, scene["objects"]);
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
