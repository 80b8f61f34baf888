/*
 * Checks a scene's level data for set-ups that would not work in play and reports each as a
 * warning with a JSON pointer to its place. lintScene and lintGame give a Scene its name and the
 * locked door names; lint() then flattens the document into lists of objects and components and
 * runs the rule table over them. Rules only read the Scene and report through a callback, so
 * lint() alone puts warnings together. The lists point into the document, which must stay alive
 * and unchanged during the run.
 */
#include "host/lint.h"

#include "host/game.h"
#include "platform/declare.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <set>

namespace mk {

using nlohmann::json;

namespace {

// One object of a scene document as the rules see it.
struct Obj {
  const json* doc;
  // The pointer is the object's JSON pointer: the first child of the third root is
  // "/objects/2/children/0".
  std::string id, tag, pointer;
};

struct Comp {
  // Points into Scene::objects, so that vector must not grow once components are listed.
  const Obj* obj;
  const json* doc;
  // Not null for what lint() lists, since a type the registry does not know is left out; the rules
  // use it unchecked.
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

  bool anyTagged(const std::string& tag) const {
    return std::any_of(objects.begin(), objects.end(), [&](const Obj& o) { return o.tag == tag; });
  }
  bool anyOfClass(std::string_view cls) const {
    return std::any_of(comps.begin(), comps.end(), [&](const Comp& c) { return c.info && c.info->name == cls; });
  }
};

using Emit = std::function<void(const Comp&, std::string field, std::string message)>;

// A field counts as unset when it is absent, null, "" or []. Other values, 0 and false included,
// count as set.
bool emptyValue(const json& c, const std::string& field) {
  if (!c.contains(field)) return true;
  const json& v = c[field];
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) || (v.is_array() && v.empty());
}

// The defaults matter: a collider that leaves out "enabled" is on, but one that leaves out
// "trigger" is solid.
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

// The check runs once per component, so a scene without known components gets no warnings,
// whatever else it lacks.
struct Rule {
  LintRule id;
  std::function<void(const Scene&, const Comp&, const Emit&)> check;
};

// Built on the first call and kept. The order here is the order of the warnings: by rule first,
// then by component within a rule.
const std::vector<Rule>& rules() {
  static const std::vector<Rule> all = {
      {{"level-end-past-scenes", "a level end loads a build index past the game's scene list"},
       [](const Scene& s, const Comp& c, const Emit& emit) {
         // Needs the game for its scene count, and a class that declares the field; a scene linted
         // alone skips this rule.
         if (!s.game || !c.info->field("loadNewLevel")) return;
         const int n = static_cast<int>(s.game->scenes.size());
         // A component that leaves the field out is taken to load index 0. With three scenes, 0 to
         // 2 pass, while 3 and -1 are reported.
         const int i = c.doc->value("loadNewLevel", 0);
         if (i < 0 || i >= n)
           emit(c, "loadNewLevel",
                fmt::format("loads build index {}, but the game has {} scenes (0 to {}): reaching it ends nothing; "
                            "set it to the index of a scene in the game file",
                            i, n, n - 1));
       }},
      {{"no-player", "a component acts on the player, and no object is tagged \"Player\""},
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (s.hasPlayerTag) return;
         // Any use of the tag counts here, whatever its role.
         for (const TagUse& t : c.info->tags)
           if (t.tag == "Player") {
             emit(c, "", fmt::format("acts on the object tagged \"Player\", and scene '{}' has none: it never acts; "
                                     "tag the player's object \"Player\"",
                                     s.name));
             // One warning is enough for a component, even if its class lists the tag more than
             // once.
             return;
           }
       }},
      {{"no-main-camera", "a scene with a player has no MainCamera"},
       [](const Scene& s, const Comp& c, const Emit& emit) {
         // Reported on the Player component, so a scene without one needs no camera.
         if (c.info->name != "Player" || s.anyOfClass("MainCamera")) return;
         emit(c, "", "the scene has a player and no MainCamera: there is no view, no look and no interaction ray; "
                     "give the player's view (a child of the player) a MainCamera whose player is this object");
       }},
      {{"no-volume", "a component acts through a trigger volume its object does not have"},
       [](const Scene&, const Comp& c, const Emit& emit) {
         if (!c.info->needsVolume || hasTriggerVolume(*c.obj->doc)) return;
         // Only picks the wording: a collider that is solid or switched off needs a different
         // repair from a missing one.
         const bool some = c.obj->doc->contains("collider");
         emit(c, "", fmt::format("acts on {}, and its object has {}: it never acts; give the object a collider "
                                 "with \"trigger\": true",
                                 c.info->volumeDoc.empty() ? "what enters its trigger volume" : c.info->volumeDoc,
                                 some ? "a collider that is not an enabled trigger" : "no collider"));
       }},
      {{"wrong-tag", "a component is found by a tag its object does not carry"},
       [](const Scene&, const Comp& c, const Emit& emit) {
         // An object without a tag compares as "Untagged", the default collect() gives it. A class
         // carrying two different tags would get at least one warning, as an object has one tag.
         for (const TagUse& t : c.info->tags)
           if (t.role == TagRole::Carries && c.obj->tag != t.tag)
             emit(c, "", fmt::format("is found by the tag \"{}\" ({}), and its object is tagged \"{}\": it is never "
                                     "used; tag the object \"{}\"",
                                     t.tag, t.doc, c.obj->tag, t.tag));
       }},
      {{"nothing-to-count", "a counter counts a tag no object carries, so its mission completes at once"},
       [](const Scene& s, const Comp& c, const Emit& emit) {
         // Looks at the tags of the whole scene, children included, not just the counter's own
         // object.
         for (const TagUse& t : c.info->tags)
           if (t.role == TagRole::Counts && !s.anyTagged(t.tag))
             emit(c, "", fmt::format("counts the objects tagged \"{}\", and none is: its mission completes on the first "
                                     "frame; tag the objects to collect \"{}\"",
                                     t.tag, t.tag));
       }},
      {{"missing-component", "a component needs another on its own object"},
       [](const Scene&, const Comp& c, const Emit& emit) {
         // Each missing type gives its own warning.
         for (const std::string& need : c.info->needs)
           if (!carriesComponent(*c.obj->doc, need))
             emit(c, "", fmt::format("shows what it has through a {} on its own object, and there is none: nothing "
                                     "is shown; add a {{\"type\": \"{}\"}} component to the object",
                                     need, need));
       }},
      {{"switches-nothing", "a component that switches objects has none set"},
       [](const Scene& s, const Comp& c, const Emit& emit) {
         // A pickup that a counter counts does its part by going.
         std::vector<std::string> targets;
         for (const FieldInfo& f : c.info->fields)
           if (f.switchTarget && f.visibility == Visibility::Public) targets.push_back(f.name);
         // Only classes that work through a volume and have public switch targets are judged.
         // countedTags has to be complete by now, or a counted pickup would be reported.
         if (!c.info->needsVolume || targets.empty() || s.countedTags.count(c.obj->tag)) return;
         // One target set is enough: the others may stay empty on purpose.
         for (const std::string& f : targets)
           if (!emptyValue(*c.doc, f)) return;
         std::string names;
         for (const std::string& f : targets) names += (names.empty() ? "" : ", ") + f;
         // The message names every target, but the warning can point at one field only, so it
         // takes the first.
         emit(c, targets.front(),
              fmt::format("switches nothing: none of {} is set, so working it has no effect; set them to the ids of "
                          "the objects it turns on and off",
                          names));
       }},
      {{"key-without-door", "a key's item name matches no locked door's doorName"},
       [](const Scene& s, const Comp& c, const Emit& emit) {
         if (c.info->name != "KeyPickup") return;
         const std::string name = c.doc->value("itemName", "");
         if (s.lockedDoorNames.count(name)) return;
         emit(c, "itemName",
              fmt::format("the key '{}' opens no door: no locked DoorScript{} has doorName '{}' (matched exactly); "
                          "set itemName to the doorName of the door it opens",
                          name, s.game ? " in the game" : " in the scene", name));
       }},
  };
  return all;
}

// Walks depth first, so a parent comes right before its children and warnings within a rule follow
// the document's order.
void collect(Scene& s, const json& list, const std::string& ptr) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& o = list[i];
    const std::string p = fmt::format("{}/{}", ptr, i);
    s.objects.push_back({&o, o.value("id", ""), o.value("tag", "Untagged"), p});
    if (o.contains("children") && o["children"].is_array()) collect(s, o["children"], p + "/children");
  }
}

void gatherDoors(std::set<std::string>& names, const json& list) {
  for (const json& o : list) {
    // A door that leaves out isLocked counts as unlocked and adds no name. Doors sharing a name
    // fall together in the set.
    if (o.contains("components"))
      for (const json& c : o["components"])
        if (c.value("type", "") == "DoorScript" && c.value("isLocked", false)) names.insert(c.value("doorName", ""));
    if (o.contains("children") && o["children"].is_array()) gatherDoors(names, o["children"]);
  }
}

// Rule names switched off by the object's own "lint": {"ignore": [...]}. They hold for its
// components but not for its children. An "ignore" that is not a list of strings makes the
// conversion throw.
std::vector<std::string> ignored(const json& o) {
  if (!o.contains("lint") || !o["lint"].is_object() || !o["lint"].contains("ignore")) return {};
  return o["lint"]["ignore"].get<std::vector<std::string>>();
}

// The caller sets file, name, game and lockedDoorNames beforehand; the rest of the Scene is filled
// here, before the first rule runs.
std::vector<LintWarning> lint(Scene& s, const json& doc) {
  if (doc.contains("objects") && doc["objects"].is_array()) collect(s, doc["objects"], "/objects");
  s.hasPlayerTag = s.anyTagged("Player");
  // Starts only after collect() has finished, because the components keep the addresses of these
  // objects and a growing vector would move them.
  for (const Obj& o : s.objects) {
    if (!o.doc->contains("components")) continue;
    const json& cs = (*o.doc)["components"];
    for (std::size_t i = 0; i < cs.size(); ++i)
      if (const ClassInfo* info = Registry::instance().find(cs[i].value("type", "")))
        s.comps.push_back({&o, &cs[i], info, fmt::format("{}/components/{}", o.pointer, i)});
  }
  // A pass of its own, since a counter may stand later in the document than the objects it counts.
  for (const Comp& c : s.comps)
    for (const TagUse& t : c.info->tags)
      if (t.role == TagRole::Counts) s.countedTags.insert(t.tag);
  std::vector<LintWarning> out;
  for (const Rule& r : rules())
    for (const Comp& c : s.comps) {
      const auto skip = ignored(*c.obj->doc);
      if (std::find(skip.begin(), skip.end(), r.id.name) != skip.end()) continue;
      r.check(s, c, [&](const Comp& at, std::string field, std::string message) {
        // A warning about a field points at the field, as in "/objects/0/components/1/itemName";
        // one without a field points at the component.
        out.push_back({r.id.name, s.file, s.name, at.obj->id, at.info->name, field,
                       field.empty() ? at.pointer : at.pointer + "/" + field, std::move(message)});
      });
    }
  return out;
}

}  // namespace

// Taken from the rule table, so a rule added there is listed here too.
const std::vector<LintRule>& lintRules() {
  static const std::vector<LintRule> all = [] {
    std::vector<LintRule> v;
    for (const Rule& r : rules()) v.push_back(r.id);
    return v;
  }();
  return all;
}

// Leaves game null, so build indices go unchecked and a key is matched against this scene's doors
// only.
std::vector<LintWarning> lintScene(const json& scene, const std::string& file, const std::string& sceneName) {
  Scene s;
  s.file = file;
  s.name = sceneName;
  if (scene.contains("objects") && scene["objects"].is_array()) gatherDoors(s.lockedDoorNames, scene["objects"]);
  return lint(s, scene);
}

std::vector<LintWarning> lintGame(const Game& game) {
  // Doors of every scene are gathered before the first is linted, because a key may open a door in
  // another scene.
  std::set<std::string> doors;
  for (const SceneFile& sf : game.scenes)
    if (sf.doc.contains("objects") && sf.doc["objects"].is_array()) gatherDoors(doors, sf.doc["objects"]);
  std::vector<LintWarning> out;
  for (const SceneFile& sf : game.scenes) {
    // A new Scene for each file keeps tags and objects of one from hiding faults in the next.
    Scene s;
    s.file = sf.path.string();
    s.name = sf.name;
    s.game = &game;
    s.lockedDoorNames = doors;
    for (LintWarning& w : lint(s, sf.doc)) out.push_back(std::move(w));
  }
  return out;
}

// Gives, for example, "scene 'Yard', object 'k1', KeyPickup.itemName: ... [key-without-door] (at
// yard.json/objects/0/components/0/itemName)". Empty parts are left out.
std::string describe(const LintWarning& w) {
  std::string where = fmt::format("scene '{}'", w.scene);
  if (!w.object.empty()) where += fmt::format(", object '{}'", w.object);
  if (!w.className.empty()) where += ", " + w.className + (w.field.empty() ? "" : "." + w.field);
  return fmt::format("{}: {} [{}] (at {}{})", where, w.message, w.rule, w.file, w.pointer);
}

}  // namespace mk
