#include "host/runner.h"

#include "host/fields.h"
#include "host/loader.h"
#include "host/recorder.h"
#include "host/world.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/ui.h"

#include <fmt/format.h>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace mk {

using nlohmann::json;

namespace {

constexpr double kEpsilon = 1e-9;

// What each step action needs besides "at": its own value's kind and the other keys it takes.
struct ActionRow {
  const char* name;
  json::value_t value;  // the kind of the action key's value (number_float stands for any number)
  std::set<std::string> extra;
};
const std::vector<ActionRow>& actions() {
  static const std::vector<ActionRow> rows = {
      {"hold", json::value_t::string, {}},        {"release", json::value_t::string, {}},
      {"press", json::value_t::string, {}},       {"move", json::value_t::string, {"to"}},
      {"walk", json::value_t::string, {"to", "speed"}}, {"look", json::value_t::string, {"toward"}},
      {"use", json::value_t::boolean, {}},        {"damage", json::value_t::string, {"amount"}},
      {"click", json::value_t::string, {}},       {"clickAt", json::value_t::array, {}},
      {"clickUI", json::value_t::string, {}},     {"call", json::value_t::string, {"operation", "arg"}},
      {"activate", json::value_t::string, {}},    {"deactivate", json::value_t::string, {}},
      {"acceptConsent", json::value_t::boolean, {}}, {"adReady", json::value_t::string, {"ready"}},
      {"adFinish", json::value_t::string, {"result"}}, {"expect", json::value_t::object, {}},
  };
  return rows;
}

const std::set<std::string> kExpectKinds = {"active", "exists", "text",  "store", "scene",  "timeScale", "volume",
                                            "position", "euler", "field", "log",  "logCount", "sounds",   "gui",
                                            "ads",     "opened", "quit"};

[[noreturn]] void fail(const std::string& file, const std::string& ptr, const std::string& reason) {
  throw InputError(file, ptr, reason);
}

bool sameKind(const json& v, json::value_t want) {
  if (want == json::value_t::number_float) return v.is_number();
  return v.type() == want;
}

void checkVec(const json& v, std::size_t n, const std::string& file, const std::string& ptr) {
  if (!v.is_array() || v.size() != n || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); }))
    fail(file, ptr, fmt::format("must be an array of {} numbers", n));
}

// "id.Class.field" or "Class::field" (a class-wide field).
struct FieldName {
  bool classWide;
  std::string id, cls, field;
};
std::optional<FieldName> parseFieldName(const std::string& name) {
  if (const auto sep = name.find("::"); sep != std::string::npos)
    return FieldName{true, {}, name.substr(0, sep), name.substr(sep + 2)};
  const auto first = name.find('.'), last = name.rfind('.');
  if (first == std::string::npos || first == last) return std::nullopt;
  return FieldName{false, name.substr(0, first), name.substr(first + 1, last - first - 1), name.substr(last + 1)};
}

void checkExpect(const json& e, const std::string& file, const std::string& ptr) {
  for (auto& [k, v] : e.items()) {
    const std::string p = ptr + "/" + k;
    if (!kExpectKinds.count(k)) fail(file, p, fmt::format("unknown expectation '{}'", k));
    if ((k == "log" || k == "gui" || k == "opened") &&
        (!v.is_array() || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_string(); })))
      fail(file, p, "must be an array of strings");
    if ((k == "scene") && !v.is_string()) fail(file, p, "must be a scene name");
    if ((k == "timeScale" || k == "volume") && !v.is_number()) fail(file, p, "must be a number");
    if (k == "quit" && !v.is_boolean()) fail(file, p, "must be true or false");
    if ((k == "active" || k == "exists" || k == "text" || k == "store" || k == "position" || k == "euler" ||
         k == "field" || k == "logCount" || k == "sounds" || k == "ads") &&
        !v.is_object())
      fail(file, p, "must be an object");
    if (k == "position" || k == "euler")
      for (auto& [id, x] : v.items()) checkVec(x, 3, file, p + "/" + id);
    if (k == "active" || k == "exists")
      for (auto& [id, x] : v.items())
        if (!x.is_boolean()) fail(file, p + "/" + id, "must be true or false");
    if (k == "text")
      for (auto& [id, x] : v.items())
        if (!x.is_string()) fail(file, p + "/" + id, "must be a string");
    if (k == "store")
      for (auto& [id, x] : v.items())
        if (!x.is_number_integer() && !x.is_null()) fail(file, p + "/" + id, "must be an integer or null (absent)");
    if (k == "logCount" || k == "sounds" || k == "ads")
      for (auto& [id, x] : v.items())
        if (!x.is_number_integer()) fail(file, p + "/" + id, "must be an integer count");
    if (k == "field")
      for (auto& [name, x] : v.items()) {
        const auto n = parseFieldName(name);
        if (!n) fail(file, p + "/" + name, "a field is named \"id.Class.field\" or \"Class::field\"");
        const ClassInfo* info = Registry::instance().find(n->cls);
        if (!info) fail(file, p + "/" + name, fmt::format("unknown component type '{}'", n->cls));
        if (n->classWide ? !info->staticField(n->field) : !info->field(n->field))
          fail(file, p + "/" + name, fmt::format("{} declares no {}field '{}'", n->cls, n->classWide ? "class-wide " : "", n->field));
      }
  }
}

Run readRun(const json& r, const json& defaults, const std::filesystem::path& file, const std::string& ptr) {
  const std::string f = file.string();
  static const std::set<std::string> keys = {"game", "scene", "fps", "screen", "guiPassesPerFrame", "store", "ads", "steps", "until"};
  auto get = [&](const char* k) -> const json* {
    if (r.contains(k)) return &r[k];
    if (defaults.contains(k)) return &defaults[k];
    return nullptr;
  };
  for (auto& [k, v] : r.items())
    if (!keys.count(k)) fail(f, ptr + "/" + k, fmt::format("unknown scenario key '{}'", k));
  Run run;
  run.source = file.filename().string();
  const json* game = get("game");
  if (!game || !game->is_string()) fail(f, ptr + "/game", "needs \"game\": the path of a game file");
  run.game = loadGame(file.parent_path() / game->get<std::string>());
  if (const json* s = get("scene")) {
    if (!s->is_string()) fail(f, ptr + "/scene", "must be a scene name");
    run.scene = *s;
    if (run.game->indexOf(run.scene) < 0) fail(f, ptr + "/scene", fmt::format("the game has no scene named '{}'", run.scene));
  } else {
    run.scene = run.game->scenes.front().name;
  }
  auto positiveInt = [&](const char* k, int& out) {
    if (const json* v = get(k)) {
      if (!v->is_number_integer() || v->get<int>() <= 0) fail(f, ptr + "/" + k, "must be a positive integer");
      out = *v;
    }
  };
  positiveInt("fps", run.fps);
  positiveInt("guiPassesPerFrame", run.guiPassesPerFrame);
  if (const json* s = get("screen")) {
    if (!s->is_array() || s->size() != 2 || !(*s)[0].is_number_integer() || !(*s)[1].is_number_integer() ||
        (*s)[0].get<int>() <= 0 || (*s)[1].get<int>() <= 0)
      fail(f, ptr + "/screen", "must be [width, height] in pixels");
    run.screenWidth = (*s)[0];
    run.screenHeight = (*s)[1];
  }
  if (r.contains("store")) {  // a run's own keys only: earlier runs' values live in the store
    if (!r["store"].is_object()) fail(f, ptr + "/store", "must be an object of integer values (null: absent)");
    for (auto& [k, v] : r["store"].items()) {
      if (!v.is_number_integer() && !v.is_null()) fail(f, ptr + "/store/" + k, "a stored value is an integer, or null for absent");
      run.store[k] = v.is_null() ? std::nullopt : std::optional<int>(v.get<int>());
    }
  }
  if (const json* a = get("ads")) {
    if (!a->is_object()) fail(f, ptr + "/ads", "must be {\"interstitial\": bool, \"ready\": [placements]}");
    for (auto& [k, v] : a->items()) {
      if (k == "interstitial" && !v.is_boolean()) fail(f, ptr + "/ads/interstitial", "must be true or false");
      else if (k == "ready" && (!v.is_array() || !std::all_of(v.begin(), v.end(), [](auto& x) { return x.is_string(); })))
        fail(f, ptr + "/ads/ready", "must be an array of placement names");
      else if (k != "interstitial" && k != "ready") fail(f, ptr + "/ads/" + k, fmt::format("unknown ads key '{}'", k));
    }
    run.ads = *a;
  }
  const json* steps = get("steps");
  if (steps && !steps->is_array()) fail(f, ptr + "/steps", "must be an array of steps");
  double last = 0;
  for (std::size_t i = 0; steps && i < steps->size(); ++i) {
    const std::string sp = fmt::format("{}/steps/{}", r.contains("steps") ? ptr : std::string(), i);
    const json& s = (*steps)[i];
    if (!s.is_object()) fail(f, sp, "a step is an object with \"at\" and one action");
    if (!s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0)
      fail(f, sp + "/at", "every step needs \"at\": real seconds, 0 or more");
    const ActionRow* row = nullptr;
    for (auto& a : actions())
      if (s.contains(a.name)) {
        if (row) fail(f, sp, fmt::format("a step has one action, found '{}' and '{}'", row->name, a.name));
        row = &a;
      }
    if (!row) fail(f, sp, "a step needs an action (hold, release, press, move, walk, look, use, damage, click, clickAt, "
                          "clickUI, call, activate, deactivate, acceptConsent, adReady, adFinish or expect)");
    for (auto& [k, v] : s.items())
      if (k != "at" && k != row->name && !row->extra.count(k))
        fail(f, sp + "/" + k, fmt::format("'{}' is not part of a {} step", k, row->name));
    const json& v = s[row->name];
    if (!sameKind(v, row->value)) fail(f, sp + "/" + row->name, fmt::format("the value of {} has the wrong type", row->name));
    const std::string a = row->name;
    if (a == "move" || a == "walk") {
      if (!s.contains("to")) fail(f, sp + "/to", "needs \"to\": [x, y, z]");
      checkVec(s["to"], 3, f, sp + "/to");
    }
    if (a == "walk" && (!s.contains("speed") || !s["speed"].is_number() || s["speed"].get<double>() <= 0))
      fail(f, sp + "/speed", "needs \"speed\": units per second, above 0");
    if (a == "look") {
      if (!s.contains("toward")) fail(f, sp + "/toward", "needs \"toward\": [x, y, z]");
      checkVec(s["toward"], 3, f, sp + "/toward");
    }
    if (a == "damage" && (!s.contains("amount") || !s["amount"].is_number())) fail(f, sp + "/amount", "needs \"amount\": a number");
    if (a == "clickAt") checkVec(v, 2, f, sp + "/clickAt");
    if (a == "call") {
      if (!s.contains("operation") || !s["operation"].is_string() || s["operation"].get<std::string>().find('.') == std::string::npos)
        fail(f, sp + "/operation", "needs \"operation\": \"Class.Operation\"");
      const std::string op = s["operation"];
      const ClassInfo* info = Registry::instance().find(op.substr(0, op.find('.')));
      if (!info || !info->op(op.substr(op.find('.') + 1))) fail(f, sp + "/operation", fmt::format("no operation '{}' is declared", op));
    }
    if (a == "adFinish") {
      static const std::set<std::string> results = {"failed", "skipped", "finished"};
      if (!s.contains("result") || !s["result"].is_string() || !results.count(s["result"]))
        fail(f, sp + "/result", "needs \"result\": \"failed\", \"skipped\" or \"finished\"");
    }
    if (a == "adReady" && s.contains("ready") && !s["ready"].is_boolean()) fail(f, sp + "/ready", "must be true or false");
    if (a == "expect") checkExpect(v, f, sp + "/expect");
    run.steps.push_back({s["at"].get<double>(), a, s, sp});
    last = std::max(last, s["at"].get<double>());
  }
  std::stable_sort(run.steps.begin(), run.steps.end(), [](const Step& x, const Step& y) { return x.at < y.at; });
  run.until = last;
  if (const json* u = get("until")) {
    if (!u->is_number() || u->get<double>() < 0) fail(f, ptr + "/until", "must be real seconds, 0 or more");
    run.until = std::max(last, u->get<double>());
  }
  return run;
}

std::string show(const json& v) { return v.dump(); }

// Executes the steps of one run against its world and checks its expectations.
class RunDriver {
 public:
  RunDriver(const Run& run, std::size_t index, World& world, Recorder& rec, Store& store, Outcome& out)
      : run_(run), index_(index), world_(world), rec_(rec), store_(store), out_(out) {}

  void apply(const Step& s) {
    const json& d = s.data;
    const std::string& a = s.action;
    if (a == "hold" || a == "press" || a == "release") {
      const std::string name = d[a];
      if (name == "Escape" || name == "Tab") {
        if (a != "release") world_.pressKey(name == "Escape" ? Key::Escape : Key::Tab);
      } else if (a == "hold") {
        world_.holdButton(name);
      } else if (a == "press") {
        world_.pressButton(name);
      } else {
        world_.releaseButton(name);
      }
    } else if (a == "move") {
      if (SceneObject* o = object(s, d["move"])) {
        walks_.erase(o->id());
        o->setPosition(vec(d["to"]));
      }
    } else if (a == "walk") {
      if (SceneObject* o = object(s, d["walk"])) walks_[o->id()] = {vec(d["to"]), d["speed"].get<float>()};
    } else if (a == "look") {
      if (SceneObject* o = object(s, d["look"])) lookAt(*o, vec(d["toward"]));
    } else if (a == "use") {
      if (d["use"].get<bool>()) world_.useAction();
    } else if (a == "damage") {
      if (SceneObject* o = object(s, d["damage"])) {
        if (auto* e = o->get<Enemy>()) e->damage(d["amount"].get<float>());
        else failure(s, "damage", "an object with an Enemy component", fmt::format("'{}' has none", o->id()));
      }
    } else if (a == "click") {
      const std::string text = d["click"];
      const json* hit = nullptr;
      for (auto& draw : rec_.lastGui)
        if (draw["kind"] == "button" && draw["text"] == text) hit = &draw;
      if (!hit) {
        failure(s, "click", fmt::format("a GUI button \"{}\" drawn", text), "none in the last GUI pass");
        return;
      }
      const json& r = (*hit)["rect"];
      world_.clickAt(r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2);
    } else if (a == "clickAt") {
      world_.clickAt(d["clickAt"][0].get<float>(), d["clickAt"][1].get<float>());
    } else if (a == "clickUI") {
      if (SceneObject* o = object(s, d["clickUI"])) {
        auto* b = o->get<Button>();
        if (!b) failure(s, "clickUI", "an object with a Button", fmt::format("'{}' has none", o->id()));
        else if (!b->click()) rec_.event("click", {{"id", o->id()}, {"ignored", true}});
      }
    } else if (a == "call") {
      if (SceneObject* o = object(s, d["call"])) {
        const std::string op = d["operation"];
        Arg arg;
        if (d.contains("arg")) {
          const json& x = d["arg"];
          if (x.is_string()) arg = x.get<std::string>();
          else if (x.is_boolean()) arg = x.get<bool>();
          else if (x.is_number()) arg = x.get<double>();
        }
        if (!callOperation(*o, op.substr(0, op.find('.')), op.substr(op.find('.') + 1), arg, true))
          failure(s, "call", fmt::format("'{}' to carry {}", o->id(), op.substr(0, op.find('.'))), "it does not");
      }
    } else if (a == "activate" || a == "deactivate") {
      if (SceneObject* o = object(s, d[a])) o->setActive(a == "activate");
    } else if (a == "acceptConsent" || a == "adReady" || a == "adFinish") {
      scriptAds(s);
    }
  }

  // The walks in progress: real-time motion, so a paused game does not stop the player's feet.
  void walk() {
    for (auto it = walks_.begin(); it != walks_.end();) {
      SceneObject* o = world_.findById(it->first);
      if (!o) {
        it = walks_.erase(it);
        continue;
      }
      const Vec3 pos = o->position();
      const Vec3 delta = it->second.first - pos;
      const float stepLen = it->second.second / static_cast<float>(run_.fps);
      if (glm::length(delta) <= stepLen) {
        o->setPosition(it->second.first);
        it = walks_.erase(it);
      } else {
        o->setPosition(pos + glm::normalize(delta) * stepLen);
        ++it;
      }
    }
  }

  void expect(const Step& s) {
    for (auto& [kind, v] : s.data["expect"].items()) {
      ++out_.expectations;
      check(s, kind, v);
    }
  }

 private:
  SceneObject* object(const Step& s, const json& id) {
    SceneObject* o = world_.findById(id.get<std::string>());
    if (!o) failure(s, s.action, fmt::format("an object '{}'", id.get<std::string>()), "none in the scene");
    return o;
  }

  static Vec3 vec(const json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

  static void lookAt(SceneObject& o, Vec3 target) {
    const Vec3 d = target - o.position();
    if (glm::length(d) < 1e-6f) return;
    const Vec3 n = glm::normalize(d);
    const float yaw = glm::degrees(std::atan2(n.x, n.z));
    const float pitch = glm::degrees(-std::asin(std::clamp(n.y, -1.0f, 1.0f)));
    o.setRotation(eulerDegrees({pitch, yaw, 0}));
  }

  void scriptAds(const Step& s);

  void failure(const Step& s, const std::string& what, const std::string& expected, const std::string& found) {
    Failure f{index_, world_.frame() - 1, world_.realTime() - 1.0 / run_.fps, what, expected, found};
    if (f.frame < 0) f.frame = 0, f.time = 0;
    rec_.event("expect", {{"what", what}, {"expected", expected}, {"found", found}, {"step", s.pointer}});
    out_.failures.push_back(std::move(f));
  }

  void compare(const Step& s, const std::string& what, const json& expected, const json& found) {
    if (expected != found) failure(s, what, show(expected), show(found));
  }

  static bool near(const json& a, const json& b, double tol) {
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= tol;
    return a == b;
  }

  void check(const Step& s, const std::string& kind, const json& v) {
    if (kind == "active" || kind == "exists") {
      for (auto& [id, want] : v.items()) {
        SceneObject* o = world_.findById(id);
        compare(s, fmt::format("{}.{}", kind, id), want, kind == "exists" ? o != nullptr : (o && o->active()));
      }
    } else if (kind == "text") {
      for (auto& [id, want] : v.items()) {
        SceneObject* o = world_.findById(id);
        Text* t = o ? o->get<Text>() : nullptr;
        compare(s, "text." + id, want, t ? json(t->text()) : json(o ? "<no Text component>" : "<no such object>"));
      }
    } else if (kind == "store") {
      for (auto& [key, want] : v.items())
        compare(s, "store." + key, want, store_.has(key) ? json(store_.getInt(key)) : json(nullptr));
    } else if (kind == "scene") {
      compare(s, "scene", v, world_.activeSceneName());
    } else if (kind == "timeScale" || kind == "volume") {
      const double found = kind == "timeScale" ? world_.timeScale() : world_.volume();
      if (!near(v, found, 1e-6)) failure(s, kind, show(v), show(found));
    } else if (kind == "position" || kind == "euler") {
      for (auto& [id, want] : v.items()) {
        SceneObject* o = world_.findById(id);
        if (!o) {
          failure(s, kind + "." + id, show(want), "<no such object>");
          continue;
        }
        if (kind == "position") {
          const Vec3 p = o->position();
          if (glm::length(p - vec(want)) > 1e-3f) failure(s, "position." + id, show(want), show(json{p.x, p.y, p.z}));
        } else {
          const Quat q = eulerDegrees(vec(want));
          const float dot = std::min(1.0f, std::abs(glm::dot(q, o->localRotation())));
          const float angle = glm::degrees(2 * std::acos(dot));
          if (angle > 0.1f) {
            const Vec3 e = glm::degrees(glm::eulerAngles(o->localRotation()));
            failure(s, "euler." + id, show(want), fmt::format("a rotation {:.2f} degrees away (x {:.2f}, y {:.2f}, z {:.2f})", angle, e.x, e.y, e.z));
          }
        }
      }
    } else if (kind == "field") {
      for (auto& [name, want] : v.items()) checkField(s, name, want);
    } else if (kind == "log") {
      std::size_t at = 0;
      for (auto& line : v) {
        while (at < rec_.logLines.size() && rec_.logLines[at] != line.get<std::string>()) ++at;
        if (at == rec_.logLines.size()) {
          failure(s, "log", show(line) + " (after the lines before it)", show(json(rec_.logLines)));
          break;
        }
        ++at;
      }
    } else if (kind == "logCount") {
      for (auto& [line, want] : v.items())
        compare(s, "logCount." + line, want, std::count(rec_.logLines.begin(), rec_.logLines.end(), line));
    } else if (kind == "sounds" || kind == "ads") {
      auto& tally = kind == "sounds" ? rec_.sounds : rec_.ads;
      for (auto& [name, want] : v.items()) {
        auto it = tally.find(name);
        compare(s, kind + "." + name, want, it == tally.end() ? 0 : it->second);
      }
    } else if (kind == "gui") {
      json texts = json::array();
      for (auto& d : rec_.lastGui)
        if (d.contains("text") && !d["text"].get<std::string>().empty()) texts.push_back(d["text"]);
      compare(s, "gui", v, texts);
    } else if (kind == "opened") {
      compare(s, "opened", v, rec_.opened);
    } else if (kind == "quit") {
      compare(s, "quit", v, rec_.quit);
    }
  }

  // Numbers, and arrays of numbers element by element, within the tolerance; anything else exactly.
  static bool matches(const json& want, const json& found, double tol) {
    if (want.is_array() && found.is_array() && want.size() == found.size()) {
      for (std::size_t i = 0; i < want.size(); ++i)
        if (!near(want[i], found[i], tol)) return false;
      return true;
    }
    return near(want, found, tol);
  }

  void checkField(const Step& s, const std::string& name, const json& want) {
    const std::string what = "field." + name;
    const FieldName n = *parseFieldName(name);  // checked when the scenario was read
    const ClassInfo& info = *Registry::instance().find(n.cls);
    json found;
    if (n.classWide) {
      found = fieldToJson(*info.staticField(n.field));
    } else {
      SceneObject* o = world_.findById(n.id);
      Component* c = nullptr;
      if (o)
        for (auto& x : o->components())
          if (x->classInfo().name == n.cls) c = x.get();
      if (!c) {
        failure(s, what, show(want), o ? "<no " + n.cls + " component>" : "<no such object>");
        return;
      }
      const FieldInfo* f = info.field(n.field);
      found = fieldToJson(*f, f->address(*c));
    }
    if (!matches(want, found, 1e-4)) failure(s, what, show(want), show(found));
  }

  const Run& run_;
  std::size_t index_;
  World& world_;
  Recorder& rec_;
  Store& store_;
  Outcome& out_;
  std::map<std::string, std::pair<Vec3, float>> walks_;
};

void RunDriver::scriptAds(const Step& s) {
  const json& d = s.data;
  if (s.action == "acceptConsent") {
    if (d["acceptConsent"].get<bool>() && !world_.scriptedConsent().acceptConsent())
      failure(s, "acceptConsent", "an open consent dialog", "none open");
  } else if (s.action == "adReady") {
    world_.scriptedNetwork().setReady(d["adReady"].get<std::string>(), d.value("ready", true));
  } else {
    const std::string r = d["result"];
    const ShowResult result = r == "failed" ? ShowResult::Failed : r == "skipped" ? ShowResult::Skipped : ShowResult::Finished;
    if (!world_.scriptedNetwork().finish(d["adFinish"].get<std::string>(), result))
      failure(s, "adFinish", fmt::format("placement \"{}\" being shown", d["adFinish"].get<std::string>()), "it is not");
  }
}

}  // namespace

namespace {

// `chain` holds the files being read, so that a scenario that includes itself is refused.
void readScenario(const std::filesystem::path& file, std::vector<std::string>& chain, Scenario& s) {
  const json doc = readJsonFile(file);
  const std::string f = file.string();
  if (!doc.is_object()) fail(f, "/", "a scenario is an object (or {\"runs\": [...]})");
  if (!doc.contains("runs")) {
    s.runs.push_back(readRun(doc, json::object(), file, ""));
    return;
  }
  const json& runs = doc["runs"];
  if (!runs.is_array() || runs.empty()) fail(f, "/runs", "must be a non-empty array of runs");
  json defaults = doc;
  defaults.erase("runs");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string ptr = fmt::format("/runs/{}", i);
    if (!runs[i].is_object()) fail(f, ptr, "a run is an object");
    if (!runs[i].contains("scenario")) {
      s.runs.push_back(readRun(runs[i], defaults, file, ptr));
      continue;
    }
    // {"scenario": path}: the runs of another scenario file, one after another, as they stand there.
    if (runs[i].size() != 1 || !runs[i]["scenario"].is_string())
      fail(f, ptr, "an included run is {\"scenario\": path} and nothing else");
    const auto included = std::filesystem::weakly_canonical(file.parent_path() / runs[i]["scenario"].get<std::string>());
    if (std::find(chain.begin(), chain.end(), included.string()) != chain.end())
      fail(f, ptr + "/scenario", fmt::format("'{}' includes itself", runs[i]["scenario"].get<std::string>()));
    chain.push_back(included.string());
    readScenario(included, chain, s);
    chain.pop_back();
  }
}

}  // namespace

Scenario loadScenario(const std::filesystem::path& file) {
  registerAllClasses();
  Scenario s;
  s.file = file.string();
  std::vector<std::string> chain{std::filesystem::weakly_canonical(file).string()};
  readScenario(file, chain, s);
  return s;
}

Outcome runScenario(const Scenario& s, SeedableStore& store, const RunOptions& options) {
  Outcome out;
  MemoryConsent memoryConsent;  // outlives the runs: a restart keeps what the mediation layer stored
  for (std::size_t i = 0; i < s.runs.size(); ++i) {
    const Run& run = s.runs[i];
    for (auto& [k, v] : run.store) v ? store.setInt(k, *v) : store.remove(k);
    Registry::instance().restartClassFields();  // a fresh start of the program
    Recorder rec;
    rec.setOutput(options.trace);
    World world(run.game, store, rec, WorldOptions{run.fps, run.screenWidth, run.screenHeight, run.guiPassesPerFrame},
                options.consent ? options.consent : &memoryConsent);
    world.setInterstitialAvailable(run.ads.value("interstitial", false));
    if (run.ads.contains("ready"))
      for (auto& p : run.ads["ready"]) world.scriptedNetwork().setReady(p.get<std::string>(), true);
    RunDriver driver(run, i, world, rec, store, out);
    const std::size_t failedBefore = out.failures.size();
    if (options.beginFrame) options.beginFrame();
    world.start(run.scene);  // the creation hooks' writes belong to the first frame
    std::size_t next = 0;
    long frames = 0;
    const long last = static_cast<long>(std::floor(run.until * run.fps + kEpsilon));
    for (long f = 0; f <= last; ++f) {
      if (options.maxFrames && f >= *options.maxFrames) break;
      const double start = static_cast<double>(f) / run.fps;
      const std::size_t first = next;
      while (next < run.steps.size() && run.steps[next].at <= start + kEpsilon) ++next;
      if (options.beginFrame && f > 0) options.beginFrame();
      world.runFrame([&] {
        for (std::size_t k = first; k < next; ++k)
          if (run.steps[k].action != "expect") driver.apply(run.steps[k]);
        if (options.liveSteps)
          for (const Step& s : options.liveSteps(world)) driver.apply(s);
        driver.walk();
      });
      if (options.endFrame) options.endFrame();
      for (std::size_t k = first; k < next; ++k)
        if (run.steps[k].action == "expect") driver.expect(run.steps[k]);
      ++frames;
      if (options.afterFrame && !options.afterFrame(world)) break;
      if (world.quitRequested()) break;
    }
    if (options.runEnded) options.runEnded(world, run);
    out.frames += frames;
    if (options.summary)
      *options.summary << fmt::format("run {} ({}): scene {} -> {}, {} frames ({:.2f} s), {} failed\n", i + 1, run.source, run.scene,
                                      world.activeSceneName(), frames, static_cast<double>(frames) / run.fps,
                                      out.failures.size() - failedBefore);
  }
  return out;
}

}  // namespace mk
