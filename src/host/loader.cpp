/*
 * Turns scene and game documents in JSON into scene objects, and refuses bad input by throwing an
 * InputError that names the file and the place in it. A reader walks a scene document twice: the
 * first pass makes the objects with their still empty components, the second fills the component
 * fields, where references and event hooks can then be resolved. loadGame reads the game file,
 * then the scene files it lists, then builds each scene once as a check and keeps those builds in
 * Game::checked. takeCheckedScene hands such a build over at most once. Single documents go
 * through the same reader by way of ScratchScene, checkScene and gameFromScene.
 */
#include "host/loader.h"

#include "host/bookkeeping.h"
#include "host/lint.h"
#include "host/scene.h"
#include "platform/address.h"
#include "platform/null_host.h"
#include "platform/declare.h"
#include "platform/player.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_set>
#include <utility>

namespace mk {

using nlohmann::json;

// The base class is initialised before the members, so the message is formatted while the three
// strings are still whole; the moves come after. File "a.json", pointer "/objects/0/id" and reason
// "bad" give "a.json at /objects/0/id: bad"; an empty pointer drops the " at " part.
InputError::InputError(std::string f, std::string p, std::string r)
    : std::runtime_error(fmt::format("{}{}: {}", f, p.empty() ? "" : " at " + p, r)),
      file(std::move(f)),
      pointer(std::move(p)),
      reason(std::move(r)) {}

namespace {

// Reads one scene file; every refusal names the file and the JSON pointer.
class SceneReader final : public FieldSource {
 public:
  // Keeps references to the scene and to the file's document, so both must outlive the reader.
  // Whether the scene was empty is noted here, before the first object is made, because it decides
  // how ids are checked later.
  SceneReader(Scene& s, const SceneFile& f, std::vector<LevelWarning>* warnings)
      : scene_(s), file_(f.path.string()), doc_(f.doc), warnings_(warnings), sceneWasEmpty_(s.objectCount() == 0) {}

  // The steps depend on each other: filling needs the objects and components of the whole file to
  // exist, and the hook check reads listeners that the filling has stored. Returns the top-level
  // objects in file order; nested ones hang below them.
  std::vector<SceneObject*> read() {
    if (!doc_.is_object()) fail("", "a scene file is an object with \"name\" and \"objects\"");
    for (auto& [k, v] : doc_.items())
      if (k != "name" && k != "objects") fail(pointerStep(k), fmt::format("unknown key '{}' (a scene has \"name\" and \"objects\")", k));
    if (doc_.contains("name") && !doc_["name"].is_string()) fail("/name", "the scene name must be a string");
    // Stands in for a missing "objects", so such a scene reads as empty. It is static so that the
    // reference below binds to something that lasts, without copying the array when there is one.
    static const json none = json::array();
    const auto found = doc_.find("objects");
    const json& objects = found == doc_.end() ? none : *found;
    if (!objects.is_array()) fail("/objects", "must be an array of objects");
    // First every object, so that references may point forwards.
    std::vector<SceneObject*> roots;
    // The count covers nested objects, so the room is asked for once, before the first object is
    // made.
    scene_.reserve(scene_.objectCount() + countObjects(objects));
    for (std::size_t i = 0; i < objects.size(); ++i) roots.push_back(&makeObject(objects[i], fmt::format("/objects/{}", i), nullptr));
    for (auto& [o, ptr] : pending_) fillComponents(*o, ptr);
    if (warnings_) warnHookLoops();
    return roots;
  }

 private:
  // How many objects the level data lists, nested ones too, as far as it has the right shape.
  static std::size_t countObjects(const json& list) {
    // This runs before the shapes are checked, so a list of the wrong kind counts as nothing and
    // is left for makeObject to refuse with a proper pointer. Two roots, one of them with three
    // children, count 2 + 3 = 5.
    if (!list.is_array()) return 0;
    std::size_t n = list.size();
    for (const json& o : list)
      if (o.is_object())
        if (auto it = o.find("children"); it != o.end()) n += countObjects(*it);
    return n;
  }

  // Whether the id belongs to an object of this file. In a scene that was empty every object is one.
  bool ours(const std::string& id) const { return sceneWasEmpty_ ? scene_.findById(id) != nullptr : ids_.count(id) > 0; }

  // Does not return, so the checks can go on below a call as if the value were good. Field readers
  // get the reader as a FieldSource and refuse through this same function; an empty pointer is
  // shown as "/".
  [[noreturn]] void fail(const std::string& pointer, const std::string& reason) const override {
    throw InputError(file_, pointer.empty() ? "/" : pointer, reason);
  }

  // Throws the JSON library's own error when the pointer leads nowhere. The pointers passed in
  // were built while walking this same document, so they resolve.
  const json& at(const std::string& ptr) const { return doc_.at(json::json_pointer(ptr)); }

  Vec3 vec3(const json& v, const std::string& ptr) const {
    // The size is tested before the elements are touched, as indexing a const array past its end
    // is undefined. fitsFloat comes before the narrowing to float below.
    if (!v.is_array() || v.size() != 3 || !fitsFloat(v[0]) || !fitsFloat(v[1]) || !fitsFloat(v[2]))
      fail(ptr, fmt::format("must be [x, y, z] numbers, found {}", v.is_array() ? v.dump() : kindOf(v)));
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }

  void checkNumbers(const json& v, std::size_t n, const std::string& ptr, const char* what) const {
    if (!v.is_array() || v.size() != n || !std::all_of(v.begin(), v.end(), [](const json& x) { return fitsFloat(x); }))
      fail(ptr, fmt::format("must be {}, found {}", what, kindOf(v)));
  }

  // How the viewer draws the object; the host itself reads nothing of it.
  void checkLook(const json& v, const std::string& ptr) const {
    if (!v.is_object()) fail(ptr, "must be {\"color\": [r, g, b, a], \"hidden\": bool, \"label\": text}");
    for (auto& [k, x] : v.items()) {
      if (k == "color") checkNumbers(x, 4, ptr + "/color", "[r, g, b, a] numbers");
      else if (k == "hidden") {
        if (!x.is_boolean()) fail(ptr + "/hidden", "must be true or false");
      } else if (k == "label") {
        if (!x.is_string()) fail(ptr + "/label", "must be a text");
      } else fail(ptr + pointerStep(k), fmt::format("unknown look key '{}' (color, hidden or label)", k));
    }
  }

  // {"ignore": ["no-volume", ...]}: the warnings of `check` the object means to have.
  void checkLint(const json& v, const std::string& ptr) const {
    if (!v.is_object()) fail(ptr, "must be {\"ignore\": [rule names]}");
    for (auto& [k, x] : v.items()) {
      if (k != "ignore") fail(ptr + pointerStep(k), fmt::format("unknown lint key '{}' (ignore)", k));
      if (!x.is_array()) fail(ptr + "/ignore", "must be an array of rule names");
      for (std::size_t i = 0; i < x.size(); ++i) {
        const auto& rules = lintRules();
        const json& name = x[i];
        // The names are compared with the linter's own list, so a rule added there is accepted
        // here without a change. A misspelt name is refused instead of silencing nothing.
        if (!name.is_string() || std::none_of(rules.begin(), rules.end(), [&](const LintRule& r) { return name == r.name; }))
          fail(fmt::format("{}/ignore/{}", ptr, i), "not a rule of `missionkit check` (docs/level-data.md lists them)");
      }
    }
  }

  // Makes one object, its components without their field values, and then its children by calling
  // itself with this object as the parent. The pointer grows along the way, for example
  // "/objects/0/children/2", so a refusal deep down still names its exact place.
  SceneObject& makeObject(const json& o, const std::string& ptr, SceneObject* parent) {
    static constexpr std::string_view keys[] = {"id", "name", "tag", "layer", "active", "position", "rotation",
                                                "collider", "body", "components", "children", "look", "rect", "lint"};
    if (!o.is_object()) fail(ptr, "a scene object must be a JSON object");
    for (auto& [k, v] : o.items())
      if (std::find(std::begin(keys), std::end(keys), k) == std::end(keys)) fail(ptr + pointerStep(k), fmt::format("unknown object key '{}'", k));
    // contains() has to come first: reading a missing key from a const JSON object is undefined,
    // not an error that could be caught.
    if (!o.contains("id") || !o["id"].is_string() || o["id"].get_ref<const std::string&>().empty())
      fail(ptr + "/id", "every object needs a non-empty string \"id\"");
    const std::string& id = o["id"].get_ref<const std::string&>();
    // When the scene already held objects, duplicates are judged within this file alone. If the
    // scene has a 'door' from before, the file may bring one 'door' of its own, but a second one
    // in the same file is refused.
    if (!sceneWasEmpty_ && ids_.count(id)) fail(ptr + "/id", fmt::format("duplicate id '{}'", id));
    SceneObject& obj = scene_.createObject(id, parent);
    // In a scene that was empty, the index keeps the first object of an id: a later one is a duplicate.
    if (sceneWasEmpty_ && scene_.findById(id) != &obj) fail(ptr + "/id", fmt::format("duplicate id '{}'", id));
    if (!sceneWasEmpty_) ids_.insert(obj.id());  // the object's own id: it never changes
    if (o.contains("name")) obj.setName(str(o["name"], ptr + "/name"));
    if (o.contains("tag")) obj.setTag(str(o["tag"], ptr + "/tag"));
    if (o.contains("layer")) {
      const std::string l = str(o["layer"], ptr + "/layer");
      if (l == "Default") obj.setLayer(Layer::Default);
      else if (l == "IgnoreRaycast") obj.setLayer(Layer::IgnoreRaycast);
      else fail(ptr + "/layer", fmt::format("unknown layer '{}' (Default or IgnoreRaycast)", l));
    }
    if (o.contains("active")) {
      if (!o["active"].is_boolean()) fail(ptr + "/active", "must be true or false");
      Bookkeeping::initActiveSelf(obj, o["active"].get<bool>());
    }
    if (o.contains("position")) obj.setLocalPosition(vec3(o["position"], ptr + "/position"));
    if (o.contains("rotation")) obj.setLocalRotation(eulerDegrees(vec3(o["rotation"], ptr + "/rotation")));
    if (o.contains("collider")) obj.setCollider(collider(o["collider"], ptr + "/collider"));
    if (o.contains("look")) checkLook(o["look"], ptr + "/look");
    if (o.contains("lint")) checkLint(o["lint"], ptr + "/lint");
    if (o.contains("rect")) checkNumbers(o["rect"], 4, ptr + "/rect", "[x, y, width, height] in screen pixels");
    if (o.contains("body")) {
      const std::string b = str(o["body"], ptr + "/body");
      auto body = std::make_unique<Body>();
      if (b == "kinematic") body->setKind(Body::Kind::Kinematic);
      else if (b == "dynamic") body->setKind(Body::Kind::Dynamic);
      else fail(ptr + "/body", fmt::format("unknown body '{}' (kinematic or dynamic)", b));
      obj.setBody(std::move(body));
    }
    if (o.contains("components")) {
      if (!o["components"].is_array()) fail(ptr + "/components", "must be an array");
      // Noted before the children are made, so in the second pass a parent is filled before its
      // children. Objects without "components" are not listed and are skipped there.
      pending_.emplace_back(&obj, ptr);
      // Components are made now (so references can check their types), filled in the second pass.
      const json& comps = o["components"];
      // Adds one component for each entry, in the same order. fillComponents relies on this when
      // it pairs entry i of the JSON with components()[i].
      for (std::size_t i = 0; i < comps.size(); ++i) {
        const std::string cp = fmt::format("{}/components/{}", ptr, i);
        if (!comps[i].is_object() || !comps[i].contains("type") || !comps[i]["type"].is_string())
          fail(cp, "a component is an object with a string \"type\"");
        const std::string type = comps[i]["type"];
        const ClassInfo* info = Registry::instance().find(type);
        if (!info) fail(cp + "/type", fmt::format("unknown component type '{}'", type));
        Component& c = obj.addComponent(info->make());
        Bookkeeping::attach(c, obj, *info);
      }
      // The player's walking capsule and enemies move as bodies without the level data saying so.
      if (!obj.body() && (obj.get<Player>() || obj.get<Enemy>())) obj.setBody(std::make_unique<Body>());
    }
    if (o.contains("children")) {
      if (!o["children"].is_array()) fail(ptr + "/children", "must be an array of objects");
      for (std::size_t i = 0; i < o["children"].size(); ++i)
        makeObject(o["children"][i], fmt::format("{}/children/{}", ptr, i), &obj);
    }
    return obj;
  }

  std::string str(const json& v, const std::string& ptr) const {
    if (!v.is_string()) fail(ptr, fmt::format("must be a string, found {}", kindOf(v)));
    return v.get<std::string>();
  }

  // Builds the collider from whichever keys are present; a key that is left out keeps the
  // Collider's default. The result belongs to the caller, and a refusal half way frees it.
  std::unique_ptr<Collider> collider(const json& c, const std::string& ptr) const {
    if (!c.is_object()) fail(ptr, "a collider is an object with \"box\", \"sphere\" or \"capsule\"");
    auto col = std::make_unique<Collider>();
    int shapes = 0;
    for (auto& [k, v] : c.items()) {
      const std::string p = ptr + pointerStep(k);
      if (k == "box") {
        col->setShape(Shape::Box);
        col->setSize(vec3(v, p));
        ++shapes;
      } else if (k == "sphere") {
        // The kind is tested first because get<double>() throws an error of its own, without file
        // and pointer, on a value that is not a number.
        if (!fitsFloat(v) || v.get<double>() <= 0) fail(p, "the sphere radius must be a positive number");
        col->setShape(Shape::Sphere);
        col->setRadius(v.get<float>());
        ++shapes;
      } else if (k == "capsule") {
        if (!v.is_object() || !v.contains("radius") || !v.contains("height") || !fitsFloat(v["radius"]) ||
            !fitsFloat(v["height"]))
          fail(p, "a capsule is {\"radius\": number, \"height\": number}");
        col->setShape(Shape::Capsule);
        col->setRadius(v["radius"].get<float>());
        col->setHeight(v["height"].get<float>());
        ++shapes;
      } else if (k == "center") {
        col->setCenter(vec3(v, p));
      } else if (k == "trigger" || k == "enabled") {
        if (!v.is_boolean()) fail(p, "must be true or false");
        k == "trigger" ? col->setTrigger(v.get<bool>()) : col->setEnabled(v.get<bool>());
      } else {
        fail(p, fmt::format("unknown collider key '{}'", k));
      }
    }
    // Can be judged only after the loop: {"center": [0, 1, 0]} ends with 0 shapes and {"box": ...,
    // "sphere": ...} with 2, and both are refused.
    if (shapes != 1) fail(ptr, "a collider has exactly one of \"box\", \"sphere\" or \"capsule\"");
    return col;
  }

  // Valid only while fields are being read, since fillComponents sets the pointer; before that it
  // is null.
  SceneObject& owner() const override { return *owner_; }

  // A JSON null is a valid way to say "no object" and gives a null pointer. An id that the scene
  // knows but this file does not define is refused too, so level data cannot refer to objects
  // loaded from elsewhere.
  SceneObject* reference(const json& v, const std::string& ptr) const override {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) fail(ptr, fmt::format("an object reference is an id string or null, found {}", kindOf(v)));
    SceneObject* o = scene_.findById(v.get<std::string>());
    if (!o || !ours(o->id())) fail(ptr, fmt::format("unknown reference '{}'", v.get<std::string>()));
    return o;
  }

  // Finds the object's JSON again by its pointer and writes the listed fields into the components
  // made earlier. Fields that are not listed keep the value the component was made with.
  void fillComponents(SceneObject& obj, const std::string& ptr) {
    const json& comps = at(ptr)["components"];
    for (std::size_t i = 0; i < comps.size(); ++i) {
      const std::string cp = fmt::format("{}/components/{}", ptr, i);
      Component& c = *obj.components()[i];
      const ClassInfo& info = c.classInfo();
      owner_ = &obj;
      for (auto& [k, v] : comps[i].items()) {
        if (k == "type") continue;
        const std::string fp = cp + pointerStep(k);
        const FieldInfo* f = info.field(k);
        if (!f) fail(fp, fmt::format("{} has no field '{}'", info.name, k));
        if (f->visibility == Visibility::Private) fail(fp, fmt::format("field '{}' of {} is not configurable", k, info.name));
        // The field's type does the conversion and writes straight into the component's memory at
        // the field's address. It gets the reader itself to resolve references and operations and
        // to refuse bad values.
        f->type->read(*f, f->address(c), v, *this, fp);
      }
      // Runs once this component's fields are in. Objects later in the pending list are not filled
      // yet, so a class's warnings should depend on its own component and not on the fields of
      // others.
      if (warnings_ && info.warnings)
        for (std::string& w : info.warnings(c)) warnings_->push_back({file_, cp, std::move(w)});
    }
  }

  // An event hook whose listeners lead back to its own component may call itself without end (at
  // run time it is cut at EventHook::kMaxDepth). Components are the nodes, each listener an edge
  // to the component it calls; a hook reaches itself when an edge stays in its owner's strongly
  // connected part. Tarjan's algorithm with a stack of its own, as scenes may be large.
  void warnHookLoops() {
    // One entry for each listener that finds its component, not for each hook: a hook with three
    // such listeners gives three entries with the same pointer.
    struct Hook {
      std::size_t from, to;  // nodes
      std::string pointer, name, call;
    };
    // Numbers the components of this file. nodes and pointerOf are indexed by that number, and
    // nodeOf leads back from a component to it, so the three must be filled together.
    std::vector<Component*> nodes;
    std::map<const Component*, std::size_t> nodeOf;
    std::vector<std::string> pointerOf;
    for (auto& [o, ptr] : pending_)
      for (std::size_t i = 0; i < o->components().size(); ++i) {
        nodeOf[o->components()[i].get()] = nodes.size();
        nodes.push_back(o->components()[i].get());
        pointerOf.push_back(fmt::format("{}/components/{}", ptr, i));
      }
    std::vector<Hook> hooks;
    std::vector<std::vector<std::size_t>> edges(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n)
      for (auto& f : nodes[n]->classInfo().fields) {
        // The comparison with the event hook type is what makes the cast below valid, as address()
        // gives an untyped pointer.
        if (f.type != &fieldtypes::eventHook) continue;
        for (auto& l : static_cast<const EventHook*>(f.address(*nodes[n]))->listeners) {
          SceneObject* t = l.target.get();
          if (!t) continue;
          for (auto& c : t->components())
            if (c->classInfo().name == l.className) {
              // The first component of the named class gets the edge, and the break keeps it to
              // one edge a listener. at() throws if the component was not numbered above, so
              // targets have to be objects of this file.
              edges[n].push_back(nodeOf.at(c.get()));
              hooks.push_back({n, nodeOf.at(c.get()), pointerOf[n] + pointerStep(f.name), f.name,
                               fmt::format("{}.{} on '{}'", l.className, l.operation, t->id())});
              break;
            }
        }
      }
    // Tarjan: part[n] names n's strongly connected part.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // index is the order in which nodes are first met, low the smallest index known to be
    // reachable from a node within its open part, and open the stack of nodes not yet given to a
    // part. kNone marks nodes not met yet.
    std::vector<std::size_t> index(nodes.size(), kNone), low(nodes.size()), part(nodes.size(), kNone), open;
    std::vector<bool> onStack(nodes.size(), false);
    std::size_t counter = 0;
    for (std::size_t root = 0; root < nodes.size(); ++root) {
      if (index[root] != kNone) continue;
      // Takes the place of the call stack of a recursive walk: the last entry is the node being
      // worked on, with the edge to look at next.
      std::vector<std::pair<std::size_t, std::size_t>> walk{{root, 0}};  // node, next edge
      index[root] = low[root] = counter++;
      open.push_back(root);
      onStack[root] = true;
      while (!walk.empty()) {
        // Both names refer into walk, and the push_back below may move its storage. After it
        // neither may be used; the continue goes back here to fetch them afresh.
        auto& [n, e] = walk.back();
        if (e < edges[n].size()) {
          const std::size_t m = edges[n][e++];
          if (index[m] == kNone) {
            index[m] = low[m] = counter++;
            open.push_back(m);
            onStack[m] = true;
            walk.push_back({m, 0});
          } else if (onStack[m]) {
            // Applies only to nodes still on the open stack. A node that already has its part
            // cannot lead back here, and counting it would join parts that are separate.
            low[n] = std::min(low[n], index[m]);
          }
          continue;
        }
        // A copy, because n refers to the entry that the next line removes.
        const std::size_t done = n;
        walk.pop_back();
        // Passes the result up to the node that led here, as a recursive call would on its return.
        if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
        // Equal values mean that nothing earlier is reachable, so done is the first node of its
        // part and everything above it on the stack belongs to it. With A -> B -> A, A has index 0
        // and B index 1; the edge back sets low[B] to 0, so B stays open, and when A finishes both
        // are popped into A's part.
        if (low[done] == index[done]) {
          std::size_t m;
          do {
            m = open.back();
            open.pop_back();
            onStack[m] = false;
            part[m] = done;
          } while (m != done);
        }
      }
    }
    // The part test comes before the insert, so a listener that does not lead back does not use up
    // its hook's one warning. The message names the first listener that does. A component that
    // calls itself counts as well, since both ends are in one part.
    std::set<std::string> warned;  // one warning a hook, however many of its listeners lead back
    for (auto& h : hooks)
      if (part[h.from] == part[h.to] && warned.insert(h.pointer).second)
        warnings_->push_back({file_, h.pointer,
                              fmt::format("event hook '{}' can reach itself again (through {}); at run time a chain of "
                                          "hooks deeper than {} is cut", h.name, h.call, EventHook::kMaxDepth)});
  }

  // "Class.Operation", checked against the declarations and the target's components.
  std::pair<std::string, std::string> operation(const json& v, const SceneObject& target,
                                                const std::string& ptr) const override {
    // Splits at the first dot: "Door.Open" gives "Door" and "Open", while "A.B.C" gives "A" and
    // "B.C". The class must be registered, must declare the operation and must be carried by the
    // target; the last works during filling because the first pass has made the components.
    const std::string call = str(v, ptr);
    const auto dot = call.find('.');
    if (dot == std::string::npos) fail(ptr, fmt::format("'{}' is not of the form \"Class.Operation\"", call));
    std::string cls = call.substr(0, dot), op = call.substr(dot + 1);
    const ClassInfo* info = Registry::instance().find(cls);
    if (!info) fail(ptr, fmt::format("unknown component type '{}'", cls));
    if (!info->op(op)) fail(ptr, fmt::format("{} has no operation '{}'", cls, op));
    bool carried = false;
    // Compares the addresses of the class descriptions, not names: a component matches when it
    // shares the registry's own entry.
    for (auto& c : target.components()) carried = carried || &c->classInfo() == info;
    if (!carried) fail(ptr, fmt::format("object '{}' has no {} component", target.id(), cls));
    return {std::move(cls), std::move(op)};
  }

  Scene& scene_;
  std::string file_;
  const json& doc_;
  // Holds views, not copies, so they must point at the ids stored in the objects and not at the
  // text of a passing string. Stays empty when the scene was empty, as the scene's index does the
  // work then.
  std::unordered_set<std::string_view> ids_;  // of this file's objects, when the scene had others
  std::vector<std::pair<SceneObject*, std::string>> pending_;
  SceneObject* owner_ = nullptr;
  // May be null: then the classes' own warnings and the hook check are skipped, while refusals
  // still throw.
  std::vector<LevelWarning>* warnings_;
  bool sceneWasEmpty_;
};

}  // namespace

// Adds the file's objects to whatever the scene holds already and returns the new top-level ones.
// Throws InputError at the first refusal; warnings may be null.
std::vector<SceneObject*> buildScene(Scene& scene, const SceneFile& file, std::vector<LevelWarning>* warnings) {
  return SceneReader(scene, file, warnings).read();
}

// Returns the position in the scene list, the same index that Game::checked uses, or -1 when no
// scene has exactly this name.
int Game::indexOf(std::string_view sceneName) const {
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].name == sceneName) return static_cast<int>(i);
  return -1;
}

std::string Game::setting(std::string_view key) const {
  auto it = settings.find(key);
  if (it == settings.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// Only a JSON boolean counts; a setting written as the string "true" gives the fallback.
bool Game::flag(std::string_view key, bool fallback) const {
  auto it = settings.find(key);
  return it != settings.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// The order of the members matters: scene is built from host, so host must come before it and is
// destroyed after it.
struct ScratchScene::Parts {
  std::shared_ptr<Game> game = std::make_shared<Game>();
  NullHost host;
  Scene scene{host, host};
};

ScratchScene::ScratchScene(json doc, const std::string& where) : parts_(std::make_unique<Parts>()) {
  const bool named = doc.is_object() && doc.contains("name") && doc["name"].is_string();
  parts_->game->file = where;
  // The elements of a braced list are evaluated from left to right, so the name is copied out of
  // doc before doc is moved. A document that is not an object gets the name "scene" here and is
  // then refused by the build below.
  parts_->game->scenes.push_back({named ? doc["name"].get<std::string>() : "scene", where, std::move(doc)});
  roots_ = buildScene(parts_->scene, parts_->game->scenes[0]);
}

// Defined here because Parts is a complete type at this point, which destroying it through parts_
// requires.
ScratchScene::~ScratchScene() = default;

// One finished build waiting for a world to take it. roots points at objects of scene, and the
// host is declared first because the scene is built from it.
struct Game::CheckedScene {
  NullHost host;
  Scene scene{host, host};
  std::vector<SceneObject*> roots;
  bool taken = false;
};

// An empty result means there is nothing to hand over: the index is out of range, the game kept no
// builds, the build was taken before, or the scene has no objects.
std::vector<SceneObject*> takeCheckedScene(const Game& game, int buildIndex, Scene& scene) {
  if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= game.checked.size()) return {};
  // Empties the slot although the game is const, so a second call for the same index finds null
  // and returns nothing.
  std::shared_ptr<Game::CheckedScene> c = std::exchange(game.checked[static_cast<std::size_t>(buildIndex)], nullptr);
  if (!c || c->taken || c->roots.empty()) return {};
  c->taken = true;
  // The objects have to change hands before the return, because the build ends with this call
  // while the returned roots go on pointing at them.
  scene.adopt(c->scene);
  return std::move(c->roots);
}

namespace {

// Reads the scene with the same code that loads it, into a scene that is never played; the build is
// kept for the first world that starts there when `keep`.
void checkBuild(const std::shared_ptr<Game>& game, std::size_t index, std::vector<LevelWarning>* warnings = nullptr,
                bool keep = false) {
  auto c = std::make_shared<Game::CheckedScene>();
  // A refusal throws from here, so a scene that fails leaves nothing in the list of builds.
  c->roots = buildScene(c->scene, game->scenes[index], warnings);
  if (!keep) return;
  // Keeps the list as long as the scene list, with null where no build exists; a repeated call
  // with the same size changes nothing.
  game->checked.resize(game->scenes.size());
  game->checked[index] = std::move(c);
}

}  // namespace

// Gives its answer by throwing InputError or by adding to warnings; the game made here serves just
// to hold the document during the build and is dropped afterwards.
void checkScene(json scene, const std::string& file, std::vector<LevelWarning>* warnings) {
  auto game = std::make_shared<Game>();
  game->file = file;
  const bool named = scene.is_object() && scene.contains("name") && scene["name"].is_string();
  game->scenes.push_back({named ? scene["name"].get<std::string>() : "scene", file, std::move(scene)});
  checkBuild(game, 0, warnings);
}

// Works in three stages: the game file's own keys, then the paths and contents of the scene files,
// then the builds. A bad path in the last entry is therefore reported before a bad object in the
// first scene.
std::shared_ptr<const Game> loadGame(const std::filesystem::path& gameFile, std::vector<LevelWarning>* warnings) {
  const std::string file = gameFile.string();
  json doc = readJsonFile(gameFile);
  auto game = std::make_shared<Game>();
  game->file = gameFile;
  if (!doc.is_object()) throw InputError(file, "/", "a game file is an object with \"name\", \"settings\" and \"scenes\"");
  for (auto& [k, v] : doc.items())
    if (k != "name" && k != "settings" && k != "scenes") throw InputError(file, pointerStep(k), fmt::format("unknown key '{}'", k));
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) throw InputError(file, "/name", "must be a string");
    game->name = doc["name"];
  }
  if (doc.contains("settings")) {
    if (!doc["settings"].is_object()) throw InputError(file, "/settings", "must be an object");
    // Values are kept flat, so setting() has a plain text for whatever is stored. A key that
    // holdsAddress picks out must in addition be a string that isWebAddress accepts.
    for (auto& [k, v] : doc["settings"].items())
      if (!v.is_string() && !v.is_boolean() && !v.is_number())
        throw InputError(file, "/settings" + pointerStep(k), "a setting is a string, a boolean or a number");
      else if (holdsAddress(k) && (!v.is_string() || !isWebAddress(v.get<std::string>())))
        throw InputError(file, "/settings" + pointerStep(k), "an address setting is an http:// or https:// address with a host");
    game->settings = doc["settings"];
  }
  if (!doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
    throw InputError(file, "/scenes", "needs a non-empty array of scene file paths");
  std::error_code ec;
  const auto dir = std::filesystem::weakly_canonical(std::filesystem::absolute(gameFile).parent_path(), ec);
  for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
    const std::string ptr = fmt::format("/scenes/{}", i);
    const json& p = doc["scenes"][i];
    if (!p.is_string() || p.get<std::string>().empty()) throw InputError(file, ptr, "a scene is a path string, not empty");
    const auto path = std::filesystem::weakly_canonical(dir / p.get<std::string>(), ec);
    // With the game in /g, "../x.json" becomes /x.json, whose relative path starts with ".." and
    // is refused, while "levels/../a.json" becomes /g/a.json and passes. An absolute path is
    // refused even when it lies inside the folder, which the relative path alone would not show.
    const auto rel = path.lexically_relative(dir);
    if (ec || rel.empty() || *rel.begin() == ".." || std::filesystem::path(p.get<std::string>()).is_absolute())
      throw InputError(file, ptr, fmt::format("'{}' leaves the game's folder", p.get<std::string>()));
    SceneFile sf;
    sf.path = path;
    // A scene file that cannot be read at all is named by the game file's place for it.
    if (auto why = unreadable(path)) throw InputError(file, ptr, fmt::format("the scene file {} {}", path.string(), *why));
    sf.doc = readJsonFile(path);
    // Without a string "name" the file name serves without its extension: levels/level0.json
    // becomes "level0".
    sf.name = sf.doc.is_object() && sf.doc.contains("name") && sf.doc["name"].is_string() ? sf.doc["name"].get<std::string>()
                                                                                          : path.stem().string();
    // indexOf returns the first match, so a second scene of the same name could not be reached by
    // name. Tested before the push, or the scene would find itself.
    if (game->indexOf(sf.name) >= 0) throw InputError(file, ptr, fmt::format("a second scene named '{}'", sf.name));
    game->scenes.push_back(std::move(sf));
  }
  for (std::size_t i = 0; i < game->scenes.size(); ++i) checkBuild(game, i, warnings, true);
  return game;
}

// Makes a game of one scene from a document in memory; where stands in for the file name in
// refusals. The settings are taken as given, without the checks loadGame makes, so the caller
// answers for their shape.
std::shared_ptr<const Game> gameFromScene(json scene, std::string where, json settings) {
  auto game = std::make_shared<Game>();
  game->file = where;
  game->settings = std::move(settings);
  SceneFile sf;
  sf.path = where;
  sf.name = scene.is_object() && scene.contains("name") && scene["name"].is_string() ? scene["name"].get<std::string>() : "scene";
  // Has to follow the line that reads the name, as the document is empty of it after the move.
  sf.doc = std::move(scene);
  game->scenes.push_back(std::move(sf));
  // Keeps the build, so the first takeCheckedScene for index 0 can use it instead of reading the
  // document again.
  checkBuild(game, 0, nullptr, true);
  return game;
}

}  // namespace mk
