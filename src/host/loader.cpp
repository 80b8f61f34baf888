#include "host/loader.h"

#include "host/memory_store.h"
#include "host/recorder.h"
#include "host/world.h"
#include "platform/animation.h"
#include "platform/declare.h"
#include "platform/player.h"

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <sstream>

namespace mk {

using nlohmann::json;

InputError::InputError(std::string f, std::string p, std::string r)
    : std::runtime_error(fmt::format("{}{}: {}", f, p.empty() ? "" : " at " + p, r)),
      file(std::move(f)),
      pointer(std::move(p)),
      reason(std::move(r)) {}

json readJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError(file.string(), "", "cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    throw InputError(file.string(), "", fmt::format("not valid JSON (line {}, column {})", line, col));
  }
}

namespace {

const char* typeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a number";
  }
}

// Reads one scene file; every refusal names the file and the JSON pointer.
class SceneReader {
 public:
  SceneReader(World& w, const SceneFile& f) : world_(w), file_(f.path.string()), doc_(f.doc) {}

  std::vector<SceneObject*> read() {
    if (!doc_.is_object()) fail("", "a scene file is an object with \"name\" and \"objects\"");
    for (auto& [k, v] : doc_.items())
      if (k != "name" && k != "objects") fail("/" + k, fmt::format("unknown key '{}' (a scene has \"name\" and \"objects\")", k));
    if (doc_.contains("name") && !doc_["name"].is_string()) fail("/name", "the scene name must be a string");
    const json& objects = doc_.value("objects", json::array());
    if (!objects.is_array()) fail("/objects", "must be an array of objects");
    // First every object, so that references may point forwards.
    std::vector<SceneObject*> roots;
    for (std::size_t i = 0; i < objects.size(); ++i) roots.push_back(&makeObject(objects[i], fmt::format("/objects/{}", i), nullptr));
    for (auto& [o, ptr] : pending_) fillComponents(*o, ptr);
    return roots;
  }

 private:
  [[noreturn]] void fail(const std::string& pointer, const std::string& reason) const {
    throw InputError(file_, pointer.empty() ? "/" : pointer, reason);
  }

  const json& at(const std::string& ptr) const { return doc_.at(json::json_pointer(ptr)); }

  Vec3 vec3(const json& v, const std::string& ptr) const {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      fail(ptr, fmt::format("must be [x, y, z] numbers, found {}", typeName(v)));
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }

  void checkNumbers(const json& v, std::size_t n, const std::string& ptr, const char* what) const {
    if (!v.is_array() || v.size() != n || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); }))
      fail(ptr, fmt::format("must be {}, found {}", what, typeName(v)));
  }

  // How the viewer draws the object; the host itself reads nothing of it.
  void checkLook(const json& v, const std::string& ptr) const {
    if (!v.is_object()) fail(ptr, "must be {\"color\": [r, g, b, a], \"hidden\": bool}");
    for (auto& [k, x] : v.items()) {
      if (k == "color") checkNumbers(x, 4, ptr + "/color", "[r, g, b, a] numbers");
      else if (k == "hidden") {
        if (!x.is_boolean()) fail(ptr + "/hidden", "must be true or false");
      } else fail(ptr + "/" + k, fmt::format("unknown look key '{}' (color or hidden)", k));
    }
  }

  SceneObject& makeObject(const json& o, const std::string& ptr, SceneObject* parent) {
    static const std::set<std::string> keys = {"id", "name", "tag", "layer", "active", "position", "rotation",
                                               "collider", "body", "components", "children", "look", "rect"};
    if (!o.is_object()) fail(ptr, "a scene object must be a JSON object");
    for (auto& [k, v] : o.items())
      if (!keys.count(k)) fail(ptr + "/" + k, fmt::format("unknown object key '{}'", k));
    if (!o.contains("id") || !o["id"].is_string() || o["id"].get<std::string>().empty())
      fail(ptr + "/id", "every object needs a non-empty string \"id\"");
    const std::string id = o["id"];
    if (!ids_.insert(id).second) fail(ptr + "/id", fmt::format("duplicate id '{}'", id));
    SceneObject& obj = world_.createObject(id, parent);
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
      obj.initActiveSelf(o["active"].get<bool>());
    }
    if (o.contains("position")) obj.setLocalPosition(vec3(o["position"], ptr + "/position"));
    if (o.contains("rotation")) obj.setLocalRotation(eulerDegrees(vec3(o["rotation"], ptr + "/rotation")));
    if (o.contains("collider")) obj.setCollider(collider(o["collider"], ptr + "/collider"));
    if (o.contains("look")) checkLook(o["look"], ptr + "/look");
    if (o.contains("rect")) checkNumbers(o["rect"], 4, ptr + "/rect", "[x, y, width, height] in screen pixels");
    if (o.contains("body")) {
      const std::string b = str(o["body"], ptr + "/body");
      auto body = std::make_unique<Body>();
      if (b == "kinematic") body->kind = Body::Kind::Kinematic;
      else if (b == "dynamic") body->kind = Body::Kind::Dynamic;
      else fail(ptr + "/body", fmt::format("unknown body '{}' (kinematic or dynamic)", b));
      obj.setBody(std::move(body));
    }
    if (o.contains("components")) {
      if (!o["components"].is_array()) fail(ptr + "/components", "must be an array");
      pending_.emplace_back(&obj, ptr);
      // Components are made now (so references can check their types), filled in the second pass.
      const json& comps = o["components"];
      for (std::size_t i = 0; i < comps.size(); ++i) {
        const std::string cp = fmt::format("{}/components/{}", ptr, i);
        if (!comps[i].is_object() || !comps[i].contains("type") || !comps[i]["type"].is_string())
          fail(cp, "a component is an object with a string \"type\"");
        const std::string type = comps[i]["type"];
        const ClassInfo* info = Registry::instance().find(type);
        if (!info) fail(cp + "/type", fmt::format("unknown component type '{}'", type));
        Component& c = obj.addComponent(info->make());
        c.attach(obj, *info);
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
    if (!v.is_string()) fail(ptr, fmt::format("must be a string, found {}", typeName(v)));
    return v.get<std::string>();
  }

  std::unique_ptr<Collider> collider(const json& c, const std::string& ptr) const {
    if (!c.is_object()) fail(ptr, "a collider is an object with \"box\", \"sphere\" or \"capsule\"");
    auto col = std::make_unique<Collider>();
    int shapes = 0;
    for (auto& [k, v] : c.items()) {
      const std::string p = ptr + "/" + k;
      if (k == "box") {
        col->shape = Shape::Box;
        col->size = vec3(v, p);
        ++shapes;
      } else if (k == "sphere") {
        if (!v.is_number() || v.get<double>() <= 0) fail(p, "the sphere radius must be a positive number");
        col->shape = Shape::Sphere;
        col->radius = v.get<float>();
        ++shapes;
      } else if (k == "capsule") {
        if (!v.is_object() || !v.contains("radius") || !v.contains("height") || !v["radius"].is_number() ||
            !v["height"].is_number())
          fail(p, "a capsule is {\"radius\": number, \"height\": number}");
        col->shape = Shape::Capsule;
        col->radius = v["radius"].get<float>();
        col->height = v["height"].get<float>();
        ++shapes;
      } else if (k == "center") {
        col->center = vec3(v, p);
      } else if (k == "trigger" || k == "enabled") {
        if (!v.is_boolean()) fail(p, "must be true or false");
        (k == "trigger" ? col->trigger : col->enabled) = v.get<bool>();
      } else {
        fail(p, fmt::format("unknown collider key '{}'", k));
      }
    }
    if (shapes != 1) fail(ptr, "a collider has exactly one of \"box\", \"sphere\" or \"capsule\"");
    return col;
  }

  SceneObject* reference(const json& v, const std::string& ptr) const {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) fail(ptr, fmt::format("an object reference is an id string or null, found {}", typeName(v)));
    SceneObject* o = world_.findById(v.get<std::string>());
    if (!o || !ids_.count(o->id())) fail(ptr, fmt::format("unknown reference '{}'", v.get<std::string>()));
    return o;
  }

  void fillComponents(SceneObject& obj, const std::string& ptr) {
    const json& comps = at(ptr)["components"];
    for (std::size_t i = 0; i < comps.size(); ++i) {
      const std::string cp = fmt::format("{}/components/{}", ptr, i);
      Component& c = *obj.components()[i];
      const ClassInfo& info = c.classInfo();
      for (auto& [k, v] : comps[i].items()) {
        if (k == "type") continue;
        const std::string fp = cp + "/" + k;
        if (auto* a = dynamic_cast<Animator*>(&c); a && k == "events") {
          animatorEvents(*a, v, fp);
          continue;
        }
        if (auto* a = dynamic_cast<Animation*>(&c); a && k == "clips") {
          if (!v.is_array()) fail(fp, "must be an array of clip names");
          for (std::size_t j = 0; j < v.size(); ++j) a->clips.push_back(str(v[j], fmt::format("{}/{}", fp, j)));
          continue;
        }
        const FieldInfo* f = info.field(k);
        if (!f) fail(fp, fmt::format("{} has no field '{}'", info.name, k));
        if (f->visibility == Visibility::Private) fail(fp, fmt::format("field '{}' of {} is not configurable", k, info.name));
        setField(*f, f->address(c), v, fp);
      }
    }
  }

  void animatorEvents(Animator& a, const json& v, const std::string& ptr) const {
    if (!v.is_array()) fail(ptr, "must be an array of {\"trigger\", \"after\", \"call\"}");
    for (std::size_t j = 0; j < v.size(); ++j) {
      const std::string p = fmt::format("{}/{}", ptr, j);
      const json& e = v[j];
      if (!e.is_object()) fail(p, "an animator event is {\"trigger\", \"after\", \"target\", \"call\"}");
      AnimatorEvent ev;
      for (auto& [k, x] : e.items()) {
        if (k == "trigger") ev.trigger = str(x, p + "/trigger");
        else if (k == "after") {
          if (!x.is_number() || x.get<double>() < 0) fail(p + "/after", "must be a number of seconds, 0 or more");
          ev.after = x.get<double>();
        } else if (k == "target") ev.target = ObjectRef(reference(x, p + "/target"));
        else if (k == "call") continue;
        else fail(p + "/" + k, fmt::format("unknown animator event key '{}'", k));
      }
      if (ev.trigger.empty()) fail(p + "/trigger", "an animator event needs its trigger name");
      if (!e.contains("call")) fail(p + "/call", "an animator event needs \"call\": \"Class.Operation\"");
      SceneObject* target = ev.target.isSet() ? ev.target.get() : &a.object();
      std::tie(ev.className, ev.operation) = operation(e["call"], *target, p + "/call");
      a.events.push_back(std::move(ev));
    }
  }

  // "Class.Operation", checked against the declarations and the target's components.
  std::pair<std::string, std::string> operation(const json& v, const SceneObject& target, const std::string& ptr) const {
    const std::string call = str(v, ptr);
    const auto dot = call.find('.');
    if (dot == std::string::npos) fail(ptr, fmt::format("'{}' is not of the form \"Class.Operation\"", call));
    std::string cls = call.substr(0, dot), op = call.substr(dot + 1);
    const ClassInfo* info = Registry::instance().find(cls);
    if (!info) fail(ptr, fmt::format("unknown component type '{}'", cls));
    if (!info->op(op)) fail(ptr, fmt::format("{} has no operation '{}'", cls, op));
    bool carried = false;
    for (auto& c : target.components()) carried = carried || &c->classInfo() == info;
    if (!carried) fail(ptr, fmt::format("object '{}' has no {} component", target.id(), cls));
    return {std::move(cls), std::move(op)};
  }

  Color color(const json& v, const std::string& ptr) const {
    if (!v.is_array() || (v.size() != 4 && v.size() != 3)) fail(ptr, "a colour is [r, g, b, a]");
    for (auto& x : v)
      if (!x.is_number()) fail(ptr, "a colour is [r, g, b, a] numbers");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
  }

  void setField(const FieldInfo& f, void* dst, const json& v, const std::string& ptr) const {
    auto number = [&] {
      if (!v.is_number()) fail(ptr, fmt::format("{} must be a number, found {}", f.name, typeName(v)));
    };
    switch (f.type) {
      case FieldType::Int:
        if (!v.is_number_integer()) fail(ptr, fmt::format("{} must be an integer, found {}", f.name, typeName(v)));
        *static_cast<int*>(dst) = v.get<int>();
        break;
      case FieldType::Float:
        number();
        *static_cast<float*>(dst) = v.get<float>();
        break;
      case FieldType::Bool:
        if (!v.is_boolean()) fail(ptr, fmt::format("{} must be true or false, found {}", f.name, typeName(v)));
        *static_cast<bool*>(dst) = v.get<bool>();
        break;
      case FieldType::String: *static_cast<std::string*>(dst) = str(v, ptr); break;
      case FieldType::Sound: *static_cast<Sound*>(dst) = Sound{v.is_null() ? "" : str(v, ptr)}; break;
      case FieldType::Picture: *static_cast<Picture*>(dst) = Picture{v.is_null() ? "" : str(v, ptr)}; break;
      case FieldType::Color: *static_cast<Color*>(dst) = color(v, ptr); break;
      case FieldType::Vec3: *static_cast<Vec3*>(dst) = vec3(v, ptr); break;
      case FieldType::Enum: {
        const std::string name = str(v, ptr);
        auto it = std::find(f.enumNames.begin(), f.enumNames.end(), name);
        if (it == f.enumNames.end())
          fail(ptr, fmt::format("'{}' is not a member of {} ({})", name, f.name, fmt::join(f.enumNames, ", ")));
        *static_cast<int*>(dst) = static_cast<int>(it - f.enumNames.begin());
        break;
      }
      case FieldType::TextStyle: {
        if (!v.is_object()) fail(ptr, "a text style is an object");
        TextStyle& s = *static_cast<TextStyle*>(dst);
        for (auto& [k, x] : v.items()) {
          const std::string p = ptr + "/" + k;
          if (k == "fontSize") {
            if (!x.is_number_integer()) fail(p, "must be an integer");
            s.fontSize = x.get<int>();
          } else if (k == "color") s.color = color(x, p);
          else if (k == "alignment") s.alignment = str(x, p);
          else if (k == "fontStyle") s.fontStyle = str(x, p);
          else if (k == "font") s.font = str(x, p);
          else if (k == "background") s.background = Picture{str(x, p)};
          else fail(p, fmt::format("unknown text style key '{}'", k));
        }
        break;
      }
      case FieldType::Object: *static_cast<ObjectRef*>(dst) = ObjectRef(reference(v, ptr)); break;
      case FieldType::Component: {
        SceneObject* o = reference(v, ptr);
        if (o) {
          const ClassInfo* want = Registry::instance().find(f.refType);
          bool ok = !want;
          for (auto& c : o->components()) ok = ok || c->classInfo().type == f.refType;
          if (!ok) fail(ptr, fmt::format("object '{}' has no {} component for {}", o->id(), want->name, f.name));
        }
        static_cast<RefBase*>(dst)->object = ObjectRef(o);
        break;
      }
      case FieldType::Event: {
        if (!v.is_array()) fail(ptr, "an event hook is an array of {\"target\", \"call\"}");
        auto& hook = *static_cast<EventHook*>(dst);
        for (std::size_t j = 0; j < v.size(); ++j) {
          const std::string p = fmt::format("{}/{}", ptr, j);
          const json& l = v[j];
          if (!l.is_object() || !l.contains("target") || !l.contains("call"))
            fail(p, "a listener is {\"target\": id, \"call\": \"Class.Operation\"}");
          for (auto& [k, x] : l.items())
            if (k != "target" && k != "call" && k != "arg") fail(p + "/" + k, fmt::format("unknown listener key '{}'", k));
          SceneObject* target = reference(l["target"], p + "/target");
          if (!target) fail(p + "/target", "a listener needs a target object");
          Listener li;
          li.target = ObjectRef(target);
          std::tie(li.className, li.operation) = operation(l["call"], *target, p + "/call");
          if (l.contains("arg")) {
            const json& a = l["arg"];
            if (a.is_string()) li.arg = a.get<std::string>();
            else if (a.is_boolean()) li.arg = a.get<bool>();
            else if (a.is_number()) li.arg = a.get<double>();
            else if (!a.is_null()) fail(p + "/arg", "an argument is a string, a number or a boolean");
          }
          hook.listeners.push_back(std::move(li));
        }
        break;
      }
    }
  }

  World& world_;
  std::string file_;
  const json& doc_;
  std::set<std::string> ids_;
  std::vector<std::pair<SceneObject*, std::string>> pending_;
};

}  // namespace

std::vector<SceneObject*> buildScene(World& world, const SceneFile& scene) { return SceneReader(world, scene).read(); }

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

bool Game::flag(std::string_view key, bool fallback) const {
  auto it = settings.find(key);
  return it != settings.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

namespace {

// Builds the scene in a scratch world: the same code that loads it, with no hook run.
void checkBuild(const std::shared_ptr<Game>& game, std::size_t index) {
  MemoryStore store;
  Recorder recorder;
  World scratch(game, store, recorder);
  buildScene(scratch, game->scenes[index]);
}

}  // namespace

void checkScene(const json& scene, const std::string& file) {
  registerAllClasses();
  auto game = std::make_shared<Game>();
  game->file = file;
  const bool named = scene.is_object() && scene.contains("name") && scene["name"].is_string();
  game->scenes.push_back({named ? scene["name"].get<std::string>() : "scene", file, scene});
  checkBuild(game, 0);
}

std::shared_ptr<const Game> loadGame(const std::filesystem::path& gameFile) {
  registerAllClasses();
  const std::string file = gameFile.string();
  json doc = readJsonFile(gameFile);
  auto game = std::make_shared<Game>();
  game->file = gameFile;
  if (!doc.is_object()) throw InputError(file, "/", "a game file is an object with \"name\", \"settings\" and \"scenes\"");
  for (auto& [k, v] : doc.items())
    if (k != "name" && k != "settings" && k != "scenes") throw InputError(file, "/" + k, fmt::format("unknown key '{}'", k));
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) throw InputError(file, "/name", "must be a string");
    game->name = doc["name"];
  }
  if (doc.contains("settings")) {
    if (!doc["settings"].is_object()) throw InputError(file, "/settings", "must be an object");
    for (auto& [k, v] : doc["settings"].items())
      if (!v.is_string() && !v.is_boolean() && !v.is_number())
        throw InputError(file, "/settings/" + k, "a setting is a string, a boolean or a number");
    game->settings = doc["settings"];
  }
  if (!doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
    throw InputError(file, "/scenes", "needs a non-empty array of scene file paths");
  std::error_code ec;
  const auto dir = std::filesystem::weakly_canonical(std::filesystem::absolute(gameFile).parent_path(), ec);
  for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
    const std::string ptr = fmt::format("/scenes/{}", i);
    const json& p = doc["scenes"][i];
    if (!p.is_string()) throw InputError(file, ptr, "a scene is a path string");
    const auto path = std::filesystem::weakly_canonical(dir / p.get<std::string>(), ec);
    const auto rel = path.lexically_relative(dir);
    if (ec || rel.empty() || *rel.begin() == ".." || std::filesystem::path(p.get<std::string>()).is_absolute())
      throw InputError(file, ptr, fmt::format("'{}' leaves the game's folder", p.get<std::string>()));
    SceneFile sf;
    sf.path = path;
    sf.doc = readJsonFile(path);
    sf.name = sf.doc.is_object() && sf.doc.contains("name") && sf.doc["name"].is_string() ? sf.doc["name"].get<std::string>()
                                                                                          : path.stem().string();
    if (game->indexOf(sf.name) >= 0) throw InputError(file, ptr, fmt::format("a second scene named '{}'", sf.name));
    game->scenes.push_back(std::move(sf));
  }
  for (std::size_t i = 0; i < game->scenes.size(); ++i) checkBuild(game, i);
  return game;
}

std::shared_ptr<const Game> gameFromScene(json scene, std::string where, json settings) {
  registerAllClasses();
  auto game = std::make_shared<Game>();
  game->file = where;
  game->settings = std::move(settings);
  SceneFile sf;
  sf.path = where;
  sf.name = scene.is_object() && scene.contains("name") && scene["name"].is_string() ? scene["name"].get<std::string>() : "scene";
  sf.doc = std::move(scene);
  game->scenes.push_back(std::move(sf));
  checkBuild(game, 0);
  return game;
}

}  // namespace mk
