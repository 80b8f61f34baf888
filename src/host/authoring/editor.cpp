// The level editor's commands (editor.h says what it keeps and why): the edit mode switched on and
// off, changes made on live objects or on the scene's level data, undo, redo and save, and the
// game's files read again with the notes `check` gives on each object.
//
// Index of this file:
//   1. Level data: places, ids, references in copies, values against the live scene
//   2. The run and the mode
//   3. Properties of live objects
//   4. The changes
//   5. Files read again, and what `check` says
#include "host/authoring/editor.h"

#include "host/level/bookkeeping.h"
#include "host/io/output_file.h"
#include "host/level/json_file.h"
#include "host/authoring/lint.h"
#include "host/level/loader.h"
#include "host/level/object_keys.h"
#include "host/level/scene_writer.h"
#include "host/frame/world.h"
#include "platform/component.h"
#include "platform/declare.h"
#include "platform/object.h"

#include <fmt/format.h>

#include <algorithm>

namespace mk {

using nlohmann::json;
using nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Level data: places, ids, references in copies, values against the live scene

namespace {

// An own key's row, by how the editor changes it; null when objects have no such key.
const ObjectKey* editedKey(const std::string& key, KeyEdit how) {
  // A key that exists but is edited in another way gives null too. Callers therefore ask for one
  // kind of edit at a time and refuse what no kind claims.
  const ObjectKey* k = objectKey(key);
  return k && k->edit == how ? k : nullptr;
}

// A refused value of an own key: the key and the place in its value.
class KeyValueRefusal final : public KeyRefusal {
 public:
  explicit KeyValueRefusal(const std::string& key) : key_(key) {}
  [[noreturn]] void fail(const std::string& pointer, const std::string& reason) const override {
    throw EditRefused(fmt::format("{}{}: {}", key_, pointer.empty() ? "" : " at " + pointer, reason));
  }

 private:
  // Held by reference: a refusal is built as a temporary for a single read and must not outlive
  // the key string.
  const std::string& key_;
};

// Where an object lies in level data: the array that holds it and its place there.
struct Place {
  // Points into the document, so a Place goes stale as soon as this array, or one that encloses
  // it, gains or loses elements.
  ordered_json* list;
  std::size_t index;
  ordered_json& object() const { return (*list)[index]; }
};

// Depth first in document order, so an object's children are searched before its next sibling and
// the first match wins. Entries that are not objects are stepped over.
std::optional<Place> findIn(ordered_json& list, const std::string& id) {
  if (!list.is_array()) return std::nullopt;
  for (std::size_t i = 0; i < list.size(); ++i) {
    ordered_json& o = list[i];
    if (!o.is_object()) continue;
    if (o.contains("id") && o["id"] == id) return Place{&list, i};
    if (o.contains("children"))
      if (auto p = findIn(o["children"], id)) return p;
  }
  return std::nullopt;
}

// Turns a failed search into a refusal. The commands look the object up in the live scene first,
// so this message means that the id is live but absent from the written level data.
Place placeOf(ordered_json& doc, const std::string& id) {
  if (auto p = findIn(doc["objects"], id)) return *p;
  throw EditRefused(fmt::format("no object '{}' in the scene's level data", id));
}

void collectIds(const ordered_json& o, std::vector<std::string>& out) {
  if (o.contains("id") && o["id"].is_string()) out.push_back(o["id"]);
  if (o.contains("children") && o["children"].is_array())
    for (auto& c : o["children"]) collectIds(c, out);
}

// References into a copied tree point into the copy: every object the value names, by its field type.
void remapValue(const FieldInfo& f, ordered_json& v, const std::map<std::string, std::string>& ids) {
  // The walk runs over a plain json copy, so the new ids are gathered as pointers first and
  // written into the ordered value afterwards. An id that is not in the map lies outside the
  // copied tree and keeps naming the original object.
  std::vector<std::pair<std::string, std::string>> renamed;  // pointer, new id
  namedObjects(f, json::parse(v.dump()), "", [&](const std::string& pointer, const std::string& id, Naming) {
    if (auto it = ids.find(id); it != ids.end()) renamed.emplace_back(pointer, it->second);
  });
  for (auto& [pointer, id] : renamed) v[ordered_json::json_pointer(pointer)] = id;
}

void remapTree(ordered_json& o, const std::map<std::string, std::string>& ids) {
  // at() throws for an id the map lacks, so the map must come from collectIds over this same tree;
  // both walk the children by the same test.
  if (o.contains("id") && o["id"].is_string()) o["id"] = ids.at(o["id"].get<std::string>());
  if (o.contains("components") && o["components"].is_array())
    for (auto& c : o["components"]) {
      const ClassInfo* info =
          c.contains("type") && c["type"].is_string() ? Registry::instance().find(c["type"].get<std::string>()) : nullptr;
      // Without a known class there are no field types to tell a reference from an ordinary
      // string, so the component is copied unchanged.
      if (!info) continue;
      for (auto& [k, v] : c.items())
        if (const FieldInfo* f = info->field(k)) remapValue(*f, v, ids);
    }
  if (o.contains("children") && o["children"].is_array())
    for (auto& c : o["children"]) remapTree(c, ids);
}

ordered_json scaled(const ordered_json& v, float f) { return floatJson(v.get<float>() * f); }

// A new object as a level author writes one: its own keys in the object key table's order (the id
// first), each component's type before its fields in their declared order, its children so too.
ordered_json authorsOrder(const json& object) {
  // Anything but an object has no keys to order and passes through unchanged, for the loader to
  // judge.
  if (!object.is_object()) return ordered_json::parse(object.dump());
  ordered_json out = ordered_json::object();
  // A json object sorts its keys by name, so the order they were typed in is already lost here.
  // Walking the table instead of the object gives the written order.
  for (const ObjectKey& k : objectKeys()) {
    const auto it = object.find(k.name);
    if (it == object.end()) continue;
    if (k.name == "children" && it->is_array()) {
      out[std::string(k.name)] = ordered_json::array();
      for (const json& child : *it) out[std::string(k.name)].push_back(authorsOrder(child));
    } else if (k.name == "components" && it->is_array()) {
      out[std::string(k.name)] = ordered_json::array();
      for (const json& c : *it) {
        const ClassInfo* info = c.is_object() && c.contains("type") && c["type"].is_string()
                                    ? Registry::instance().find(c["type"].get<std::string>())
                                    : nullptr;
        ordered_json x = ordered_json::object();
        if (info) {
          x["type"] = c["type"];
          // With fields declared as speed, angle, the sorted input angle, speed, type comes out as
          // type, speed, angle. Fields that were not given are left out, not filled with defaults.
          for (const FieldInfo& f : info->fields)
            if (c.contains(f.name)) x[f.name] = ordered_json::parse(c[f.name].dump());
        }
        for (auto& [key, v] : c.items())
          if (!x.contains(key)) x[key] = ordered_json::parse(v.dump());  // what the loader will refuse, kept for its message
        out[std::string(k.name)].push_back(std::move(x));
      }
    } else {
      out[std::string(k.name)] = ordered_json::parse(it->dump());
    }
  }
  // Keys the table does not know go last instead of being dropped, so a misspelt key still reaches
  // the check.
  for (auto& [key, v] : object.items())
    if (!out.contains(key)) out[key] = ordered_json::parse(v.dump());
  return out;
}

// A field read from a value the author gave, against the live scene: references by id, operations
// against the declarations and what the target carries.
class LiveSource final : public FieldSource {
 public:
  LiveSource(World& w, SceneObject& owner, std::string key) : world_(w), owner_(owner), key_(std::move(key)) {}
  [[noreturn]] void fail(const std::string& pointer, const std::string& reason) const override {
    throw EditRefused(fmt::format("{}{}: {}", key_, pointer.empty() || pointer == "/" ? "" : " at " + pointer, reason));
  }
  SceneObject* reference(const json& v, const std::string& pointer) const override {
    // Null is a valid value and means no object; only a string that names nothing in the live
    // scene is refused.
    if (v.is_null()) return nullptr;
    if (!v.is_string()) fail(pointer, fmt::format("an object reference is an id string or null, found {}", kindOf(v)));
    SceneObject* o = world_.findById(v.get<std::string>());
    if (!o) fail(pointer, fmt::format("unknown reference '{}'", v.get<std::string>()));
    return o;
  }
  std::pair<std::string, std::string> operation(const json& v, const SceneObject& target,
                                                const std::string& pointer) const override {
    if (!v.is_string()) fail(pointer, "must be \"Class.Operation\"");
    const std::string call = v.get<std::string>();
    // Split at the first dot: "Door.Open" gives "Door" and "Open", while "A.B.C" gives "A" and
    // "B.C". The checks then go from the form to the class, the operation and at last the target,
    // so the message names the first thing that is wrong.
    const auto dot = call.find('.');
    if (dot == std::string::npos) fail(pointer, fmt::format("'{}' is not of the form \"Class.Operation\"", call));
    std::string cls = call.substr(0, dot), op = call.substr(dot + 1);
    const ClassInfo* info = Registry::instance().find(cls);
    if (!info) fail(pointer, fmt::format("unknown component type '{}'", cls));
    if (!info->op(op)) fail(pointer, fmt::format("{} has no operation '{}'", cls, op));
    // Compares addresses, not names: this holds as long as a component's classInfo() is the very
    // entry that the Registry returns.
    if (std::none_of(target.components().begin(), target.components().end(), [&](auto& c) { return &c->classInfo() == info; }))
      fail(pointer, fmt::format("object '{}' has no {} component", target.id(), cls));
    return {std::move(cls), std::move(op)};
  }
  SceneObject& owner() const override { return owner_; }

 private:
  World& world_;
  SceneObject& owner_;
  std::string key_;
};

// "Class.field" of a component field key; nothing for an own key.
std::optional<std::pair<std::string, std::string>> componentKey(const std::string& key) {
  // The dot alone decides how a key is treated: "Door.speed" becomes Door and speed, "position"
  // gives nothing and is looked up among the object's own keys.
  const auto dot = key.find('.');
  if (dot == std::string::npos) return std::nullopt;
  return std::pair{key.substr(0, dot), key.substr(dot + 1)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The run and the mode

void Editor::attach(World& world, std::shared_ptr<const Game> game) {
  world_ = &world;
  game_ = std::move(game);
  // -1 means that no scene has been chosen for editing yet. A world that starts in play keeps it
  // until setEditing first switches editing on.
  index_ = -1;
  file_.clear();
  base_ = nullptr;
  selected_.clear();
  refusal_.clear();
  done_.clear();
  undone_.clear();
  notes_.clear();
  if (!world.editing()) return;
  index_ = world.activeSceneIndex();
  // file_ has to be set before readFromDisk, which reads that path and records its stamp and hash.
  file_ = game_->scenes.at(static_cast<std::size_t>(index_)).path;
  base_ = readFromDisk();
  refreshNotes();
}

// The edited data and the undo lists stay, but editing() is false from here on, so commands that
// need edit mode refuse until the next attach.
void Editor::detach() { world_ = nullptr; }

bool Editor::editing() const { return world_ && world_->editing(); }

void Editor::setEditing(bool on) {
  if (!world_ || on == editing()) return;
  if (!on) {
    // levelData() is evaluated while edit mode is still on, as it refuses otherwise. Play thus
    // starts from the edited scene, saved or not, and open keeps that scene in base_ for the way
    // back.
    open(levelData(), false);
    return;
  }
  // Stopping returns to the scene edited before play started; the first time, the one playing.
  if (index_ < 0) {
    index_ = world_->activeSceneIndex();
    game_ = world_->gameShared();
    file_ = game_->scenes.at(static_cast<std::size_t>(index_)).path;
    base_ = readFromDisk();
    // The steps belong to one scene's data, so choosing a scene empties them. On a later return
    // from play this branch is skipped and undo still reaches back before the play.
    done_.clear();
    undone_.clear();
  }
  // base_ is the scene as it stood when play began, so whatever play moved, damaged or removed is
  // gone after this.
  open(base_, true);
  refreshNotes();
}

// The single way a whole document becomes the live scene. The check comes before any member is
// touched, so a refused document leaves the world, the game and base_ as they were; sceneChange
// relies on this to record only changes that took effect.
void Editor::open(const ordered_json& doc, bool editing) {
  const json plain = json::parse(doc.dump());
  try {
    checkScene(plain, file_.string());
  } catch (const InputError& e) {
    throw EditRefused(e.what());
  }
  // game_ points to a const Game that the world may share, so the scene is replaced in a copy and
  // the copy takes its place.
  auto g = std::make_shared<Game>(*game_);
  g->built.clear();  // built from the level data given here, not taken from loading
  g->scenes.at(static_cast<std::size_t>(index_)).given = std::make_shared<const json>(plain);
  game_ = g;
  world_->reopen(game_, index_, editing);
  base_ = doc;
  notesDue_ = true;
  ++version_;
  // The selection is an id, so it survives the rebuilt scene when the id is still there. Undoing
  // the add of a selected object is a case where it is cleared.
  if (!selected_.empty() && !world_->findById(selected_)) selected_.clear();
}

void Editor::needEditing() const {
  if (!editing()) throw EditRefused("the scene is playing: edit mode (F2, or an editMode step) first");
}

SceneObject& Editor::object(const std::string& id) const {
  // Needs a world but not edit mode, so objects can be looked up and selected during play as well.
  SceneObject* o = world_ ? world_->findById(id) : nullptr;
  if (!o) throw EditRefused(fmt::format("no object '{}' in the scene", id));
  return *o;
}

void Editor::select(const std::string& id) {
  // Called only for its refusal of an unknown id. An empty id skips it and clears the selection.
  if (!id.empty()) object(id);
  selected_ = id;
}

ordered_json Editor::levelData() const {
  // Written anew from base_ and the live objects on each call, which is how a property changed
  // live gets into the data although applyProperty leaves base_ alone. During play the live
  // objects hold the state of play, not of the level, hence the refusal.
  needEditing();
  return writeScene(base_, world_->roots(), file_.string());
}

bool Editor::unsaved() const {
  // Compares with the file that save would write, which is not the scene's own when a save folder
  // is set. A target that cannot be read counts as unsaved. Each call writes out the whole scene
  // and reads a file, so it is not cheap.
  if (!editing() || index_ < 0) return false;
  try {
    return levelData() != readOrderedJsonFile(saveTarget());
  } catch (const InputError&) {
    return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Properties of live objects

json Editor::property(const SceneObject& o, const std::string& key) const {
  if (auto ck = componentKey(key)) {
    // The first component of the class answers, and applyProperty picks the first as well, so the
    // value read before a change and the one set belong to the same component.
    for (auto& c : o.components())
      if (c->classInfo().name == ck->first) {
        const FieldInfo* f = c->classInfo().field(ck->second);
        if (!f) throw EditRefused(fmt::format("{} has no field '{}'", ck->first, ck->second));
        return fieldValue(*f, f->address(*c));
      }
    throw EditRefused(fmt::format("'{}' has no {} component", o.id(), ck->first));
  }
  const ObjectKey* k = editedKey(key, KeyEdit::Live);
  if (!k) throw EditRefused(fmt::format("'{}' is not an object key the editor changes", key));
  return json(k->state(o));
}

void Editor::applyProperty(const std::string& id, const std::string& key, const json& v) {
  SceneObject& o = object(id);
  if (auto ck = componentKey(key)) {
    Component* live = nullptr;
    for (auto& c : o.components())
      if (!live && c->classInfo().name == ck->first) live = c.get();
    if (!live) throw EditRefused(fmt::format("'{}' has no {} component", id, ck->first));
    const ClassInfo& info = live->classInfo();
    const FieldInfo* f = info.field(ck->second);
    if (!f) throw EditRefused(fmt::format("{} has no field '{}'", info.name, ck->second));
    if (f->visibility == Visibility::Private)
      throw EditRefused(fmt::format("field '{}' of {} is not configurable", f->name, info.name));
    // Read into a fresh instance first, so that a refused value leaves the live one as it was.
    auto scratch = info.make();
    Bookkeeping::attach(*scratch, o, info);
    f->type->read(*f, f->address(*scratch), v, LiveSource(*world_, o, key), "");
    // Both instances belong to the same scene, so references are copied as they are, with no
    // translation of ids.
    copyField(*f, *scratch, *live, [](const ObjectRef& r) { return r; });
    return;
  }
  const ObjectKey* k = editedKey(key, KeyEdit::Live);
  if (!k) throw EditRefused(fmt::format("'{}' is not an object key the editor changes", key));
  k->read(v, o, KeyValueRefusal(key), true);
}

void Editor::propertyChange(std::string label, const std::string& id, const std::string& key, const json& value) {
  // The old value and the old scene must both be taken before the new value is applied. If
  // applying is refused, the exception leaves before push and no step is recorded.
  const json before = property(object(id), key);
  ordered_json sceneBefore = levelData();
  applyProperty(id, key, value);
  json after = property(object(id), key);
  // Compares the value read back, not the one passed in, so setting a speed of 5 to 5 adds no step
  // and leaves the redo list intact.
  if (after == before) return;
  push({std::move(label), id, key, before, std::move(after), std::move(sceneBefore), levelData()});
}

// ---------------------------------------------------------------------------------------------
// The changes

void Editor::move(const std::string& id, Vec3 position) {
  needEditing();
  SceneObject& o = object(id);
  const Vec3 was = o.localPosition();
  // The position given is in world space, while the "position" key is local to the parent. Setting
  // it on the object does the conversion: under an unrotated, unscaled parent at (10, 0, 0), a
  // move to (12, 0, 0) gives the local (2, 0, 0).
  o.setPosition(position);
  const Vec3 local = o.localPosition();
  // Put back at once, so that propertyChange finds the old position as its value before the
  // change.
  o.setLocalPosition(was);
  propertyChange(fmt::format("move {}", id), id, "position", {floatJson(local.x), floatJson(local.y), floatJson(local.z)});
}

void Editor::rotate(const std::string& id, Vec3 e) {
  needEditing();
  // Unlike in move, the angles go straight to the object's own key with no conversion from world
  // space.
  propertyChange(fmt::format("rotate {}", id), id, "rotation", {floatJson(e.x), floatJson(e.y), floatJson(e.z)});
}

void Editor::scale(const std::string& id, Vec3 f) {
  needEditing();
  object(id);
  // Written as a negated test so that NaN, for which every comparison is false, is refused along
  // with zero and negative factors.
  if (!(f.x > 0 && f.y > 0 && f.z > 0)) throw EditRefused("scale factors must be above 0");
  ordered_json doc = levelData();
  ordered_json& o = placeOf(doc, id).object();
  if (!o.contains("collider") || !o["collider"].is_object()) throw EditRefused(fmt::format("'{}' has no collider to scale", id));
  ordered_json& c = o["collider"];
  const float factor[3] = {f.x, f.y, f.z};
  // The box takes one factor per axis: factors (2, 1, 3) turn a box of [1, 1, 1] into [2, 1, 3].
  if (c.contains("box"))
    for (std::size_t i = 0; i < 3; ++i) c["box"][i] = scaled(c["box"][i], factor[i]);
  // A sphere has a single size, so the largest factor counts: with (2, 1, 3) a radius of 0.5
  // becomes 1.5.
  if (c.contains("sphere")) c["sphere"] = scaled(c["sphere"], std::max({f.x, f.y, f.z}));
  if (c.contains("capsule")) {
    // The radius lies across x and z and takes the larger of the two, the height follows y: with
    // (2, 1, 3) a radius of 0.5 becomes 1.5 and a height of 2 stays 2.
    c["capsule"]["radius"] = scaled(c["capsule"]["radius"], std::max(f.x, f.z));
    c["capsule"]["height"] = scaled(c["capsule"]["height"], f.y);
  }
  // The offset scales along with the shape, so the collider keeps its place in proportion.
  if (c.contains("center"))
    for (std::size_t i = 0; i < 3; ++i) c["center"][i] = scaled(c["center"][i], factor[i]);
  sceneChange(fmt::format("scale {}", id), std::move(doc));
}

void Editor::setField(const std::string& id, const std::string& key, const json& value) {
  needEditing();
  object(id);
  // The kind of key picks the path: shape keys are refused, level data keys rebuild the scene from
  // a changed document, and the rest, component fields included, is set on the live object without
  // a rebuild.
  if (editedKey(key, KeyEdit::Shape)) throw EditRefused(fmt::format("'{}' is changed by adding and removing, not set", key));
  if (editedKey(key, KeyEdit::LevelData)) {
    ordered_json doc = levelData();
    ordered_json& o = placeOf(doc, id).object();
    // Null takes the key out of the level data instead of storing a null there.
    if (value.is_null()) o.erase(key);
    else o[key] = ordered_json::parse(value.dump());
    sceneChange(fmt::format("set {} of {}", key, id), std::move(doc));
    return;
  }
  propertyChange(fmt::format("set {} of {}", key, id), id, key, value);
}

void Editor::add(const json& object, const std::string& parent) {
  needEditing();
  // Only what this method itself needs is tested here; the other keys are judged by checkScene
  // when the changed document is opened.
  if (!object.is_object() || !object.contains("id") || !object["id"].is_string() || object["id"].get<std::string>().empty())
    throw EditRefused("a new object is level data with a non-empty string \"id\"");
  const std::string id = object["id"];
  if (world_->findById(id)) throw EditRefused(fmt::format("an object '{}' is in the scene already", id));
  ordered_json doc = levelData();
  ordered_json made = authorsOrder(object);
  if (parent.empty()) {
    doc["objects"].push_back(std::move(made));
  } else {
    // this-> is needed because the parameter named object hides the method. The call is there for
    // its refusal of an unknown parent.
    this->object(parent);
    ordered_json& p = placeOf(doc, parent).object();
    if (!p.contains("children")) p["children"] = ordered_json::array();
    p["children"].push_back(std::move(made));
  }
  sceneChange(fmt::format("add {}", id), std::move(doc));
  // Set after the change has gone through, so a refused add keeps the former selection.
  selected_ = id;
}

void Editor::duplicate(const std::string& id, const std::string& newId) {
  needEditing();
  object(id);
  if (newId.empty()) throw EditRefused("a copy needs a new id");
  ordered_json doc = levelData();
  const Place at = placeOf(doc, id);
  // A full copy taken before the insert, which may move the array's elements and would leave a
  // reference dangling.
  ordered_json copy = at.object();
  std::vector<std::string> ids;
  collectIds(copy, ids);
  std::map<std::string, std::string> renamed;
  // Copying "gate" with a child "hinge" as "gate2" gives "gate2" and "hinge-gate2": the new id
  // makes the children's ids distinct from the originals.
  for (auto& old : ids) renamed[old] = old == id ? newId : fmt::format("{}-{}", old, newId);
  for (auto& [old, now] : renamed)
    if (world_->findById(now)) throw EditRefused(fmt::format("an object '{}' is in the scene already", now));
  remapTree(copy, renamed);
  // Placed right behind the original in the same array, so the copy has the same parent.
  at.list->insert(at.list->begin() + static_cast<std::ptrdiff_t>(at.index) + 1, std::move(copy));
  sceneChange(fmt::format("duplicate {} as {}", id, newId), std::move(doc));
  selected_ = newId;
}

void Editor::remove(const std::string& id) {
  needEditing();
  object(id);
  ordered_json doc = levelData();
  const Place at = placeOf(doc, id);
  // The object goes with all its children. doc is a copy, so a refusal below needs nothing
  // restored.
  at.list->erase(at.list->begin() + static_cast<std::ptrdiff_t>(at.index));
  try {
    // A reference to the removed object elsewhere in the level makes open's check fail; the
    // refusal is passed on with the reason put in front.
    sceneChange(fmt::format("remove {}", id), std::move(doc));
  } catch (const EditRefused& e) {
    throw EditRefused(fmt::format("'{}' cannot be removed while the level refers to it: {}", id, e.what()));
  }
}

void Editor::addComponent(const std::string& id, const std::string& type) {
  needEditing();
  object(id);
  if (!Registry::instance().find(type)) throw EditRefused(fmt::format("unknown component type '{}'", type));
  ordered_json doc = levelData();
  ordered_json& o = placeOf(doc, id).object();
  if (!o.contains("components")) o["components"] = ordered_json::array();
  // Only the type is written, so the fields start with the class's own defaults.
  o["components"].push_back({{"type", type}});
  sceneChange(fmt::format("add {} to {}", type, id), std::move(doc));
}

void Editor::removeComponent(const std::string& id, const std::string& type) {
  needEditing();
  object(id);
  ordered_json doc = levelData();
  ordered_json& o = placeOf(doc, id).object();
  // On an object without components this yields null, over which the search finds nothing, so the
  // refusal below covers that case too.
  auto& list = o["components"];
  auto it = std::find_if(list.begin(), list.end(), [&](const ordered_json& c) { return c.value("type", "") == type; });
  if (it == list.end()) throw EditRefused(fmt::format("'{}' has no {} component", id, type));
  list.erase(it);
  try {
    sceneChange(fmt::format("remove {} from {}", type, id), std::move(doc));
  } catch (const EditRefused& e) {
    throw EditRefused(fmt::format("{} cannot be removed from '{}' while the level refers to it: {}", type, id, e.what()));
  }
}

void Editor::sceneChange(std::string label, ordered_json doc) {
  // Taken before open, which replaces both the live objects and base_ that levelData reads.
  ordered_json before = levelData();
  open(doc, true);
  // The empty id and key mark a step that replaces the whole scene; undo and redo tell the two
  // kinds of step apart by the empty key.
  push({std::move(label), {}, {}, nullptr, nullptr, std::move(before), std::move(doc)});
}

void Editor::push(Change c) {
  done_.push_back(std::move(c));
  // A new change starts another course of events, so the steps that were undone no longer fit the
  // scene and are dropped.
  undone_.clear();
  refreshNotes();
}

bool Editor::undo() {
  needEditing();
  if (done_.empty()) return false;
  Change c = std::move(done_.back());
  done_.pop_back();
  if (c.key.empty()) {
    open(c.sceneBefore, true);
  } else {
    // A property step sets just the one value on the live object, without building the scene
    // again. base_ is moved to the scene recorded with the step, so that the next levelData()
    // starts from matching data.
    applyProperty(c.id, c.key, c.before);
    base_ = c.sceneBefore;
  }
  undone_.push_back(std::move(c));
  refreshNotes();
  return true;
}

bool Editor::redo() {
  needEditing();
  if (undone_.empty()) return false;
  Change c = std::move(undone_.back());
  undone_.pop_back();
  if (c.key.empty()) {
    open(c.sceneAfter, true);
  } else {
    applyProperty(c.id, c.key, c.after);
    base_ = c.sceneAfter;
  }
  // Goes onto the list directly, not through push, which would empty the steps still waiting to be
  // redone.
  done_.push_back(std::move(c));
  refreshNotes();
  return true;
}

ordered_json Editor::readFromDisk() {
  // The stamp first: a write while the text is read shows as a change at the next save.
  disk_.stamp = stampOf(file_);
  const std::string text = readJsonText(file_);
  // Hash and document come from the same text, so the hash describes exactly what the editor holds
  // as read.
  disk_.hash = std::hash<std::string_view>{}(text);
  return parseOrderedJsonText(text, file_);
}

void Editor::refuseIfChangedOnDisk() {
  const std::optional<FileStamp> now = stampOf(file_);
  // An equal stamp settles it without reading the file; the contents are read and hashed only when
  // the stamp differs.
  if (now && now == disk_.stamp) return;
  if (!now)
    throw EditRefused(
        fmt::format("{} is not there any more (moved or removed since the editor read it): not saved; save "
                    "again once it is back",
                    file_.string()));
  // Written since, or only touched: the bytes tell.
  std::string text;
  try {
    text = readJsonText(file_);
  } catch (const InputError& e) {
    throw EditRefused(fmt::format("{}: not saved", e.what()));
  }
  if (std::hash<std::string_view>{}(text) != disk_.hash)
    throw EditRefused(
        fmt::format("{} was changed by another program since the editor read it: not saved, so that its "
                    "change is not lost; the viewer reads the file again (a change of your own to keep: "
                    "make it again after that)",
                    file_.string()));
  // The bytes are the same, so the newer stamp is taken over and the next save gets by without
  // reading them again.
  disk_.stamp = now;
}

std::filesystem::path Editor::saveTarget() const {
  if (saveFolder_.empty() || !game_) return file_;
  std::error_code ec;
  const auto gameDir = std::filesystem::weakly_canonical(std::filesystem::absolute(game_->file).parent_path(), ec);
  // Keeps the scene's path relative to the game's folder: with the game file /g/game.json, the
  // scene /g/scenes/a.json and the save folder /out, the target is /out/scenes/a.json. Both paths
  // are made canonical first, so that links in one of them do not spoil the comparison.
  return saveFolder_ / std::filesystem::weakly_canonical(file_, ec).lexically_relative(gameDir);
}

bool Editor::save() {
  needEditing();
  const ordered_json written = levelData();
  try {
    // Needed although open checks too: a property set on a live object never passes through open,
    // so this is the first check of the scene as a whole after such a change.
    checkScene(json::parse(written.dump()), file_.string());
  } catch (const InputError& e) {
    throw EditRefused(e.what());
  }
  const std::filesystem::path target = saveTarget();
  // Over the file it read, only while that file still holds what it read.
  const bool inPlace = target == file_;
  if (inPlace) refuseIfChangedOnDisk();
  try {
    std::error_code ec;
    // False tells the caller that the target already holds this scene; nothing is written and
    // saves_ does not count it.
    if (std::filesystem::exists(target, ec) && readOrderedJsonFile(target) == written) return false;
  } catch (const InputError&) {
    // The file cannot be read as level data any more: what is written replaces it.
  }
  try {
    // The scene's own file is the layout kept, wherever it is written.
    std::string text = sceneText(file_, written);
    std::filesystem::create_directories(target.parent_path());
    OutputFile out(target, "the scene");
    out.write(text);
    out.commit();
    // The editor's own write becomes the known state of the file, or the next save would take it
    // for another program's change. After a write elsewhere disk_ stays, because it describes
    // file_.
    if (inPlace) disk_ = {out.written(), std::hash<std::string_view>{}(text)};
  } catch (const std::exception& e) {
    throw EditRefused(e.what());
  }
  ++saves_;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Files read again, and what `check` says

void Editor::reload(std::shared_ptr<const Game> fresh, const std::vector<std::filesystem::path>& changed) {
  if (!world_) return;
  // The mode and the name of the active scene are read now, before the world is reopened with the
  // new game.
  const bool wasEditing = editing();
  const std::string active = world_->activeSceneName();
  // The edited scene keeps its place by file, and its edits when its own file did not change.
  int index = -1;
  for (std::size_t i = 0; i < fresh->scenes.size(); ++i)
    if (index_ >= 0 && fresh->scenes[i].path == file_) index = static_cast<int>(i);
  const bool ownChanged = index_ >= 0 && std::find(changed.begin(), changed.end(), file_) != changed.end();
  // Edits made on live objects are in no document yet, so they are gathered here, before the world
  // is rebuilt. When the scene's own file changed they are given up in favour of the file.
  if (index_ >= 0 && wasEditing && !ownChanged && index >= 0) base_ = levelData();
  // The recorded steps hold whole scenes made from the earlier text, so undoing one would bring
  // that text back over the new file.
  if (ownChanged || index < 0) {
    done_.clear();
    undone_.clear();
  }
  game_ = std::move(fresh);
  index_ = index;
  if (index_ >= 0 && ownChanged) base_ = readFromDisk();
  if (wasEditing) {
    if (index_ < 0) {
      // The edited scene is no longer in the game, so editing moves to the scene that was active.
      // If its name is gone too, max turns the negative index into 0, the first scene.
      index_ = std::max(0, game_->indexOf(active));
      file_ = game_->scenes.at(static_cast<std::size_t>(index_)).path;
      base_ = readFromDisk();
    }
    open(base_, true);
    refreshNotes();
    return;
  }
  // Playing: the level playing starts again from the files, with the edited scene as edited.
  auto g = std::make_shared<Game>(*game_);
  g->built.clear();
  // Play gets base_ in place of the file, so edits not yet saved are still there when the level
  // starts again.
  if (index_ >= 0) g->scenes.at(static_cast<std::size_t>(index_)).given = std::make_shared<const json>(json::parse(base_.dump()));
  game_ = g;
  world_->reopen(game_, std::max(0, game_->indexOf(active)), false);
}

void Editor::refreshNotes() {
  // Only marks the notes as due; checking and linting wait until notes() is asked, so a run of
  // quick changes costs one pass.
  notesDue_ = true;
  ++version_;
}

const std::map<std::string, std::vector<std::string>>& Editor::notes() {
  if (!notesDue_) return notes_;
  notes_.clear();
  // The mark stays set here, so notes asked for during play come back empty and are worked out
  // once editing resumes.
  if (!editing() || index_ < 0) return notes_;
  notesDue_ = false;
  std::vector<LevelWarning> warnings;
  const json doc = json::parse(levelData().dump());
  try {
    checkScene(doc, file_.string(), &warnings);
  } catch (const InputError& e) {
    // A scene that fails the check gets this one note under the empty id, which stands for the
    // scene as a whole; the linter does not run on it.
    notes_[""].push_back(e.what());
    return notes_;
  }
  notes_ = notesByObject(doc, warnings);
  // The linter's, as `check` prints them, on the object each names.
  for (const LintWarning& w : lintScene(*game_, doc, file_.string(), game_->scenes[index_].name))
    notes_[w.object].push_back(fmt::format("{}{}{}{} [{}]", w.className, w.field.empty() ? "" : "." + w.field,
                                           w.className.empty() && w.field.empty() ? "" : ": ", w.message, w.rule));
  return notes_;
}

std::map<std::string, std::vector<std::string>> notesByObject(const json& scene, const std::vector<LevelWarning>& warnings) {
  std::map<std::string, std::vector<std::string>> out;
  for (const LevelWarning& w : warnings) {
    // Down the pointer: each step into "objects" or "children" and then an index is an object.
    std::string id;
    const json* node = &scene;
    std::string lastKey;
    // Starts behind the leading slash. An empty pointer never enters the loop, so its note is
    // filed under the empty id.
    std::size_t pos = 1;
    while (node && pos <= w.pointer.size() && !w.pointer.empty()) {
      // For the last step find returns npos, which min cuts down to the pointer's length.
      const std::size_t next = std::min(w.pointer.find('/', pos), w.pointer.size());
      // One pass over the escapes, so that "~00" reads as "~0", not "~" (and gcc 12's release build, which
      // warned falsely on the replacing loops, has nothing to say).
      std::string step;
      for (std::size_t i = pos; i < next; ++i) {
        const bool escape = w.pointer[i] == '~' && i + 1 < next && (w.pointer[i + 1] == '0' || w.pointer[i + 1] == '1');
        // The increment skips the digit of the escape: "a~1b" is read as "a/b" and "a~0b" as
        // "a~b".
        step += escape ? (w.pointer[++i] == '0' ? '~' : '/') : w.pointer[i];
      }
      pos = next + 1;
      if (node->is_array()) {
        const std::size_t i = std::strtoul(step.c_str(), nullptr, 10);
        node = i < node->size() ? &(*node)[i] : nullptr;
        // The innermost object wins: "/objects/2/children/0/components/1" passes object 2, then
        // its first child, and stays there because "components" holds no objects. An object
        // without a string id leaves the note with the nearest one above that has it.
        if (node && (lastKey == "objects" || lastKey == "children") && node->is_object() && node->contains("id") &&
            (*node)["id"].is_string())
          id = (*node)["id"];
      } else if (node->is_object() && node->contains(step)) {
        node = &(*node)[step];
      } else {
        // A step the scene does not have ends the walk, and the note goes to the last object
        // passed. This happens when the pointer names a key that is absent from the level data.
        node = nullptr;
      }
      lastKey = step;
    }
    out[id].push_back(w.reason);
  }
  return out;
}

}  // namespace mk
