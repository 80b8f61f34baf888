// The scene reader: one scene file's objects and components, in one pass over each object's keys.
#include "host/level/bookkeeping.h"
#include "host/level/hook_loops.h"
#include "host/level/json_text.h"
#include "host/level/loader.h"
#include "host/level/object_keys.h"
#include "host/level/scene.h"
#include "platform/declare.h"
#include "platform/nearest_name.h"
#include "platform/player.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>

namespace mk {

using nlohmann::json;

namespace {

// The names a refusal's "did you mean" looks among.
std::vector<std::string> objectKeyNames() {
  std::vector<std::string> out;
  for (const ObjectKey& k : objectKeys()) out.emplace_back(k.name);
  return out;
}
std::vector<std::string> classNames() {
  std::vector<std::string> out;
  for (const auto& [name, info] : Registry::instance().all()) out.push_back(name);
  return out;
}
std::vector<std::string> fieldNames(const ClassInfo& info) {
  std::vector<std::string> out;
  for (const FieldInfo& f : info.fields)
    if (f.visibility == Visibility::Public) out.push_back(f.name);
  return out;
}
std::vector<std::string> opNames(const ClassInfo& info) {
  std::vector<std::string> out;
  for (const OpInfo& o : info.ops) out.push_back(o.name);
  return out;
}

// A value of level data, as namedPlaceIn walks it: where it lies, never copied out.
struct LevelNode {
  LevelValue v;
  bool isArray() const { return v.isArray(); }
  std::optional<LevelNode> item(std::size_t i) const {
    return i < v.size() ? std::optional<LevelNode>(LevelNode{v[i]}) : std::nullopt;
  }
  std::optional<LevelNode> member(const std::string& key) const {
    if (!v.isObject()) return std::nullopt;
    const auto m = v.find(key);
    return m ? std::optional<LevelNode>(LevelNode{*m}) : std::nullopt;
  }
  std::optional<std::string> text(const char* key) const {
    if (!v.isObject()) return std::nullopt;
    const auto m = v.find(key);
    return m && m->isString() ? std::optional<std::string>(std::string(m->string())) : std::nullopt;
  }
};

// Reads one scene file. Every refusal names the file, the JSON pointer and the ids on its way; the
// pointer is put together only then, from where the reader is (the object, its component and key).
class SceneReader final : public FieldSource, public KeyRefusal {
 public:
  // The level data is a document (`doc`), or simdjson's document of the file's text: either way it
  // is read where it lies (level_value.h). Components' fields are read from documents: of the text,
  // only each list of components is made one.
  SceneReader(Scene& s, const SceneFile& f, [[maybe_unused]] const json* doc, LevelValue root, std::vector<LevelWarning>* warnings)
      : scene_(s), file_(f.path.string()), root_(root), warnings_(warnings), sceneWasEmpty_(s.objectCount() == 0) {}

  std::vector<SceneObject*> read() {
    const LevelValue& doc = root_;
    if (!doc.isObject()) fail("", "a scene file is an object with \"name\" and \"objects\"");
    doc.forEachMember([this](std::string_view k, const LevelValue&) {
      if (k != "name" && k != "objects")
        fail(pointerStep(k), fmt::format("unknown key '{}' (a scene has \"name\" and \"objects\")", k));
    });
    if (const auto name = doc.find("name"); name && !name->isString()) fail("/name", "the scene name must be a string");
    std::vector<SceneObject*>& roots = roots_;
    if (const auto objects = doc.find("objects")) {
      if (!objects->isArray()) fail("/objects", "must be an array of objects");
      reserve(objects->size());
      roots.reserve(objects->size());
      objects->forEachItem([&](std::size_t i, const LevelValue& o) { roots.push_back(&makeObject(o, kNone, i, nullptr)); });
    }
    refuseDuplicateIds();
    for (const Pending& p : pending_) fillComponents(p);
    if (warnings_) {
      std::vector<std::pair<SceneObject*, std::string>> carrying;
      for (const Pending& p : pending_) carrying.emplace_back(p.object, pointerOf(p.node));
      warnHookLoops(carrying, file_, *warnings_);
    }
    return roots;
  }

  [[noreturn]] void fail(const std::string& pointer, const std::string& reason) const override {
    // A duplicate id comes before whatever the reader met after it.
    refuseDuplicateIds();
    refuseAt(here() + pointer, reason);
  }

 private:
  [[noreturn]] void refuseAt(const std::string& at, const std::string& reason) const {
    const std::string p = at.empty() ? std::string(1, '/') : at;
    // Named where the reader reads: a scene read from its text is never made one document, not
    // even for a refusal (a large one would cost many times its text).
    throw InputError(file_, p, reason, namedPlaceIn(LevelNode{root_}, p));
  }

  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  // Into a scene that was empty the objects are made first and indexed by id all at once, when the
  // file's objects have been read or the reader refuses one: the first object whose id an object
  // before it had is refused then, as it would have been when it was made (node and object are made
  // in the same order, one each).
  void refuseDuplicateIds() const {
    if (!sceneWasEmpty_ || !scene_.idsUnsettled()) return;
    if (SceneObject* dup = scene_.settleIds())
      refuseAt(pointerOf(Bookkeeping::sceneIndex(*dup)) + "/id", fmt::format("duplicate id '{}'", dup->id()));
  }

  // An object read so far: its place in the level data (under its parent's "children", or the
  // scene's "objects").
  struct Node {
    std::uint32_t parent;
    std::uint32_t index;
  };
  // An object whose components are made and still to be filled, and their level data.
  struct Pending {
    std::uint32_t node;
    const json* components;
    SceneObject* object;
  };

  // Room in the indexes for a list of objects about to be read (they grow as the lists come).
  void reserve(std::size_t more) { scene_.reserve(scene_.objectCount() + more); }

  std::string pointerOf(std::uint32_t node) const {
    const Node& n = nodes_[node];
    return n.parent == kNone ? fmt::format("/objects/{}", n.index) : fmt::format("{}/children/{}", pointerOf(n.parent), n.index);
  }

  // The JSON pointer of where the reader is.
  std::string here() const {
    std::string p = atNode_ == kNone ? std::string() : pointerOf(atNode_);
    if (atComponent_ != kNone) p += fmt::format("/components/{}", atComponent_);
    if (!atKey_.empty()) p += pointerStep(atKey_);
    return p;
  }

  void at(std::uint32_t node, std::uint32_t component, std::string_view key) {
    atNode_ = node;
    atComponent_ = component;
    atKey_ = key;
  }

  // The ids of this file's objects, in file order, for a refusal's "did you mean".
  std::vector<std::string> idsHere() const {
    std::vector<std::string> out;
    forEachInTrees(roots_, [&](SceneObject& o) { out.push_back(o.id()); });
    return out;
  }

  // Whether the id belongs to an object of this file. In a scene that was empty every object is one.
  bool ours(const std::string& id) const { return sceneWasEmpty_ ? scene_.findById(id) != nullptr : ids_.count(id) > 0; }

  SceneObject& makeObject(const LevelValue& o, std::uint32_t parentNode, std::size_t index, SceneObject* parent) {
    const auto me = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({parentNode, static_cast<std::uint32_t>(index)});
    at(me, kNone, {});
    if (!o.isObject()) fail("", "a scene object must be a JSON object");
    SceneObject* made = nullptr;
    std::optional<LevelValue> children;
    bool carries = false;
    o.withMembers([&](std::span<const LevelValue::Member> members) {
      const auto idAt = std::find_if(members.begin(), members.end(), [](const LevelValue::Member& m) { return m.key == "id"; });
      at(me, kNone, "id");
      if (idAt == members.end() || !idAt->value.isString() || idAt->value.string().empty())
        fail("", "every object needs a non-empty string \"id\"");
      const std::string_view id = idAt->value.string();
      if (id.size() > kMaxIdBytes)
        fail("", fmt::format("an id is at most {} bytes long, found one of {} bytes", kMaxIdBytes, id.size()));
      if (!sceneWasEmpty_ && ids_.count(id)) fail("", fmt::format("duplicate id '{}'", id));
      if (sceneWasEmpty_) {
        made = &scene_.createUnindexedObject(std::string(id), parent);
      } else {
        made = &scene_.createObject(std::string(id), parent);
        ids_.insert(made->id());  // the object's own id: it never changes
      }
      for (const LevelValue::Member& m : members) {
        at(me, kNone, m.key);
        const ObjectKey* key = objectKey(m.key);
        if (!key) fail("", fmt::format("unknown object key '{}'{}", m.key, didYouMean(m.key, objectKeyNames())));
        if (key->read) key->read(m.value, *made, *this, false);
        else if (m.key == "components") carries = makeComponents(m.value, *made, me);
        else if (m.key == "children") children = m.value;
      }
    });
    SceneObject& obj = *made;
    // The player's walking capsule and enemies move as bodies without the level data saying so.
    if (carries && !obj.body() && (obj.get<Player>() || obj.get<Enemy>())) obj.setBody(std::make_unique<Body>());
    if (children) {
      at(me, kNone, "children");
      if (!children->isArray()) fail("", "must be an array of objects");
      reserve(children->size());
      Bookkeeping::reserveChildren(obj, children->size());
      children->forEachItem([&](std::size_t i, const LevelValue& c) { makeObject(c, me, i, &obj); });
    }
    return obj;
  }

  // Components are made now (so references can check their types), filled in the second pass.
  bool makeComponents(const LevelValue& list, SceneObject& obj, std::uint32_t node) {
    if (!list.isArray()) fail("", "must be an array");
    const json* in = list.document();
    if (!in) in = &held_.emplace_back(list.toJson());
    const json& comps = *in;
    pending_.push_back({node, &comps, &obj});
    for (std::size_t i = 0; i < comps.size(); ++i) {
      const json& c = comps[i];
      at(node, static_cast<std::uint32_t>(i), {});
      const auto type = c.is_object() ? c.find("type") : c.end();
      if (!c.is_object() || type == c.end() || !type->is_string()) fail("", "a component is an object with a string \"type\"");
      const std::string& name = type->get_ref<const std::string&>();
      const ClassInfo* info = Registry::instance().find(name);
      if (!info) {
        at(node, static_cast<std::uint32_t>(i), "type");
        fail("", fmt::format("unknown component type '{}'{}", name, didYouMean(name, classNames())));
      }
      Component& made = obj.addComponent(info->make());
      Bookkeeping::attach(made, obj, *info);
    }
    return true;
  }

  void fillComponents(const Pending& p) {
    const std::uint32_t node = p.node;
    SceneObject& obj = *p.object;
    const json& comps = *p.components;
    owner_ = &obj;
    for (std::size_t i = 0; i < comps.size(); ++i) {
      Component& c = *obj.components()[i];
      const ClassInfo& info = c.classInfo();
      for (auto it = comps[i].begin(); it != comps[i].end(); ++it) {
        const std::string& k = it.key();
        if (k == "type") continue;
        at(node, static_cast<std::uint32_t>(i), k);
        const FieldInfo* f = info.field(k);
        if (!f) fail("", fmt::format("{} has no field '{}'{}", info.name, k, didYouMean(k, fieldNames(info))));
        if (f->visibility == Visibility::Private) fail("", fmt::format("field '{}' of {} is not configurable", k, info.name));
        f->type->read(*f, f->address(c), *it, *this, "");
      }
      if (warnings_ && info.warnings) {
        at(node, static_cast<std::uint32_t>(i), {});
        for (std::string& w : info.warnings(c)) warnings_->push_back({file_, here(), std::move(w)});
      }
    }
  }

  SceneObject& owner() const override { return *owner_; }

  std::string text(const json& v, const std::string& ptr) const {
    if (!v.is_string()) fail(ptr, fmt::format("must be a string, found {}", kindOf(v)));
    return v.get<std::string>();
  }

  SceneObject* reference(const json& v, const std::string& ptr) const override {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) fail(ptr, fmt::format("an object reference is an id string or null, found {}", kindOf(v)));
    SceneObject* o = scene_.findById(v.get_ref<const std::string&>());
    if (!o || !ours(o->id()))
      fail(ptr, fmt::format("unknown reference '{}'{}", v.get<std::string>(), didYouMean(v.get<std::string>(), idsHere())));
    return o;
  }

  // "Class.Operation", checked against the declarations and the target's components.
  std::pair<std::string, std::string> operation(const json& v, const SceneObject& target, const std::string& ptr) const override {
    const std::string call = text(v, ptr);
    const auto dot = call.find('.');
    if (dot == std::string::npos) fail(ptr, fmt::format("'{}' is not of the form \"Class.Operation\"", call));
    std::string cls = call.substr(0, dot), op = call.substr(dot + 1);
    const ClassInfo* info = Registry::instance().find(cls);
    if (!info) fail(ptr, fmt::format("unknown component type '{}'{}", cls, didYouMean(cls, classNames())));
    if (!info->op(op)) fail(ptr, fmt::format("{} has no operation '{}'{}", cls, op, didYouMean(op, opNames(*info))));
    bool carried = false;
    for (auto& c : target.components()) carried = carried || &c->classInfo() == info;
    if (!carried) fail(ptr, fmt::format("object '{}' has no {} component", target.id(), cls));
    return {std::move(cls), std::move(op)};
  }

  Scene& scene_;
  std::string file_;
  LevelValue root_;
  std::deque<json> held_;                     // read from the text: the lists of components, until they are filled
  std::vector<SceneObject*> roots_;           // the file's top objects, made so far
  std::unordered_set<std::string_view> ids_;  // of this file's objects, when the scene had others
  std::vector<Node> nodes_;
  std::vector<Pending> pending_;  // the objects that carry components
  std::uint32_t atNode_ = kNone, atComponent_ = kNone;
  std::string_view atKey_;
  SceneObject* owner_ = nullptr;
  std::vector<LevelWarning>* warnings_;
  bool sceneWasEmpty_;
};

}  // namespace

std::vector<SceneObject*> buildScene(Scene& scene, const SceneFile& file, std::vector<LevelWarning>* warnings,
                                     const ParsedText* parsed) {
  if (file.given || !file.text) {
    const auto doc = file.document();
    return SceneReader(scene, file, doc.get(), *doc, warnings).read();
  }
  // Read from the text where simdjson holds it: a large scene's objects and its whole document are
  // never held at once. What simdjson refuses is read as a document (parseJsonText words the refusal).
  if (parsed && parsed->root) return SceneReader(scene, file, nullptr, textValue(*parsed->root), warnings).read();
  simdjson::dom::document own;
  simdjson::dom::element root;
  if (!parseFast(own, *file.text, root)) {
    const json doc = parseJsonText(*file.text, file.path);
    return SceneReader(scene, file, &doc, doc, warnings).read();
  }
  return SceneReader(scene, file, nullptr, textValue(root), warnings).read();
}

}  // namespace mk
