// The step actions of a scenario, one row each.
#include "host/scenarios/scenario_rows.h"

#include "host/frame/due.h"
#include "host/frame/input.h"
#include "host/level/loader.h"
#include "host/level/scene.h"
#include "host/player/walking.h"
#include "platform/declare.h"
#include "platform/nearest_name.h"
#include "platform/player.h"
#include "platform/ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace mk {

using nlohmann::json;

void checkVec(const json& v, std::size_t n, const Where& w) {
  if (!v.is_array() || v.size() != n || !std::all_of(v.begin(), v.end(), [](const json& x) { return fitsFloat(x); }))
    w.fail(fmt::format("must be an array of {} numbers, each within a float's range", n));
}

Vec3 vec(const json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

SceneObject* RunInProgress::object(const Step& s, const json& id) {
  SceneObject* o = world.findById(id.get<std::string>());
  if (!o) failure(s, s.action, fmt::format("an object '{}'", id.get<std::string>()), "none in the scene");
  return o;
}

void RunInProgress::failure(const Step& s, const std::string& what, const std::string& expected, const std::string& found) {
  Failure f{index, frame, frameStart(frame, run.fps), what, expected, found};
  // Straight to the trace: an expectation's failure comes after the frame it looked at, and is
  // no event of the next.
  world.recorder().record(ExpectFailed{what, expected, found, s.pointer});
  out.failures.push_back(std::move(f));
}

void RunInProgress::compare(const Step& s, const std::string& what, const json& expected, const json& found) {
  if (expected != found) failure(s, what, expected.dump(), found.dump());
}

// The player framework's feet, on the game clock (a paused game stands still; `speed` is per second
// of game time) and on the ground: toward the target across it, stopped by walls and closed doors,
// never lifted to a target above. The frame's events tell where a walk ended or was held.
void RunInProgress::walk() {
  auto listed = [this](const SceneObject& o, std::string stoppedBy) {
    world.emit(Walked{o.id(), o.position(), std::move(stoppedBy)});
  };
  for (auto it = walks.begin(); it != walks.end();) {
    SceneObject* o = world.findById(it->first);
    if (!o) {
      it = walks.erase(it);
      continue;
    }
    Walk& w = it->second;
    const Vec3 from = o->position();
    const Vec3 delta{w.to.x - from.x, 0, w.to.z - from.z};
    const float stepLen = w.speed * static_cast<float>(world.deltaTime());
    const bool arriving = glm::length(delta) <= stepLen;
    if (!arriving && stepLen <= 0) {
      ++it;  // paused
      continue;
    }
    const WalkStep step = walkStep(world, *o, arriving ? delta : glm::normalize(delta) * stepLen);
    if (arriving && !step.stoppedBy) {
      o->setPosition({w.to.x, step.to.y, w.to.z});
      listed(*o, {});
      it = walks.erase(it);
      continue;
    }
    o->setPosition(step.to);
    const bool held = step.stoppedBy && glm::length(step.to - from) < 1e-6f;
    if (held && !w.stopped) listed(*o, step.stoppedBy->id());
    w.stopped = held;
    ++it;
  }
}

namespace {

// "Escape" and "Tab" are keys, pressed whether held or pressed; every other name is a virtual button.
void button(RunInProgress& p, const Step& s) {
  const std::string& a = s.action;
  const std::string name = s.data[a];
  if (const std::optional<Key> key = kKeyNames.find(name)) {
    if (a != "release") p.world.pressKey(*key);
  } else if (a == "hold") {
    p.world.holdButton(name);
  } else if (a == "press") {
    p.world.pressButton(name);
  } else {
    p.world.releaseButton(name);
  }
}

void knownInput(const json& s, const Where& w) {
  for (const char* a : {"hold", "release", "press"})
    if (s.contains(a)) {
      const std::string name = s[std::string(a)];
      if (std::find(std::begin(kInputNames), std::end(kInputNames), name) == std::end(kInputNames))
        w.at(std::string(a))
            .fail(fmt::format("no button or key is named '{}': the buttons are Use and Fire, the keys Escape and Tab", name));
    }
}

}  // namespace

const std::set<std::string, std::less<>>* ObjectsById::named(const std::string& id) {
  if (!byId_) {
    byId_.emplace();
    for (std::size_t i = 0; i < game_.scenes.size(); ++i) {
      // A scene as loading the game built it says the same as its level data (every object has its
      // id, every component its type's class) without reading the text again; one a world has
      // taken since is read from its level data.
      if (const BuiltScene* built = i < game_.built.size() ? game_.built[i].get() : nullptr; built && !built->roots().empty()) {
        forEachInTrees(built->roots(), [this](SceneObject& o) {
          auto& carried = (*byId_)[o.id()];
          for (const auto& c : o.components()) carried.insert(c->classInfo().name);
        });
        continue;
      }
      std::set<std::string, std::less<>>* carried = nullptr;
      game_.scenes[i].forEachObject(
          [&](std::string_view objectId, bool hasComponents) {
            carried = &(*byId_)[std::string(objectId)];
            return hasComponents;
          },
          [&](const json& o) {
            for (const json& c : o["components"])
              if (c.is_object() && c.contains("type") && c["type"].is_string()) carried->insert(c["type"].get<std::string>());
          });
    }
  }
  auto it = byId_->find(id);
  return it == byId_->end() ? nullptr : &it->second;
}

namespace {

// A step that works on a component refuses an object that carries it in no scene of the game.
void needsComponent(const json& s, const char* key, std::string_view type, const Where& w, std::string_view why) {
  if (!w.game) return;
  std::string id = s[key];
  // A copy ("crate#1") stands for its template.
  if (const auto copy = id.find('#'); copy != std::string::npos) id.resize(copy);
  ObjectsById own(*w.game);
  const auto* carried = (w.objects ? *w.objects : own).named(id);
  if (!carried) w.at(key).fail(fmt::format("no scene of the game has an object '{}'", id));
  if (!carried->contains(type)) w.at(key).fail(fmt::format("'{}' carries no {} in any scene of the game: {}", id, type, why));
}

void needsVec(const json& s, const char* key, const Where& w) {
  if (!s.contains(key)) w.at(key).fail(fmt::format("needs \"{}\": [x, y, z]", key));
  checkVec(s[key], 3, w.at(key));
}

void lookAt(SceneObject& o, Vec3 target) {
  const Vec3 d = target - o.position();
  if (glm::length(d) < 1e-6f) return;
  const Vec3 n = glm::normalize(d);
  const float yaw = glm::degrees(std::atan2(n.x, n.z));
  const float pitch = glm::degrees(-std::asin(std::clamp(n.y, -1.0f, 1.0f)));
  o.setRotation(eulerDegrees({pitch, yaw, 0}));
}

Arg argOf(const json& d) {
  if (!d.contains("arg")) return {};
  const json& x = d["arg"];
  if (x.is_string()) return x.get<std::string>();
  if (x.is_boolean()) return x.get<bool>();
  if (x.is_number()) return x.get<double>();
  return {};
}

void activation(RunInProgress& p, const Step& s) {
  if (SceneObject* o = p.object(s, s.data[s.action])) o->setActive(s.action == "activate");
}

using V = json::value_t;
// The steps a person at the game takes (keys, buttons, the mouse, walking, looking) and the outside
// world's answers: all that a player's run takes.
constexpr bool kPlayers = true;
constexpr bool kNamesObject = true;  // the step's value is an object's id

// clang-format off
const std::vector<ActionRow> kActions = {
  {"hold", V::string, {}, knownInput, button, kPlayers},
  {"release", V::string, {}, knownInput, button, kPlayers},
  {"press", V::string, {}, knownInput, button, kPlayers},
  {"move", V::string, {"to"}, [](const json& s, const Where& w) { needsVec(s, "to", w); },
   [](RunInProgress& p, const Step& s) {
     if (SceneObject* o = p.object(s, s.data["move"])) {
       p.walks.erase(o->id());
       // In edit mode a move is the author's: one change that undo takes back.
       if (!p.world.editing()) return o->setPosition(vec(s.data["to"]));
       try {
         p.editor->move(o->id(), vec(s.data["to"]));
       } catch (const EditRefused& e) {
         editRefused(p, s, e);
       }
     }
   }, false, kNamesObject},
  {"walk", V::string, {"to", "speed"},
   [](const json& s, const Where& w) {
     needsVec(s, "to", w);
     if (!s.contains("speed") || !fitsFloat(s["speed"]) || s["speed"].get<double>() <= 0)
       w.at("speed").fail("needs \"speed\": units per second, above 0");
   },
   [](RunInProgress& p, const Step& s) {
     if (SceneObject* o = p.object(s, s.data["walk"])) p.walks[o->id()] = {vec(s.data["to"]), s.data["speed"].get<float>()};
   }, kPlayers, kNamesObject},
  // The player's view: the use action and the interaction ray look through the main camera.
  {"look", V::string, {"toward"},
   [](const json& s, const Where& w) {
     needsVec(s, "toward", w);
     needsComponent(s, "look", "MainCamera", w, "look turns the player's view, the object with the MainCamera");
   },
   [](RunInProgress& p, const Step& s) {
     if (SceneObject* o = p.object(s, s.data["look"])) lookAt(*o, vec(s.data["toward"]));
   }, kPlayers, kNamesObject},
  // Older files' way of saying a press of "Use" (which runs the use action as a person's press does).
  {"use", V::boolean, {}, nullptr,
   [](RunInProgress& p, const Step& s) {
     if (s.data["use"].get<bool>()) p.world.pressButton("Use");
   }, kPlayers},
  {"damage", V::string, {"amount"},
   [](const json& s, const Where& w) {
     if (!s.contains("amount") || !fitsFloat(s["amount"])) w.at("amount").fail("needs \"amount\": a number within a float's range");
     needsComponent(s, "damage", "Enemy", w, "only an enemy takes damage");
   },
   [](RunInProgress& p, const Step& s) {
     if (SceneObject* o = p.object(s, s.data["damage"])) {
       if (auto* e = o->get<Enemy>()) e->damage(s.data["amount"].get<float>());
       else p.failure(s, "damage", "an object with an Enemy component", fmt::format("'{}' has none", o->id()));
     }
   }, false, kNamesObject},
  // A button of the last GUI pass, by its text: clicked at its centre.
  {"click", V::string, {}, nullptr,
   [](RunInProgress& p, const Step& s) {
     const std::string text = s.data["click"];
     const GuiDraw* hit = nullptr;
     for (const GuiDraw& draw : p.world.lastGuiPass())
       if (draw.kind == GuiDraw::Kind::Button && draw.text == text) hit = &draw;
     if (!hit) return p.failure(s, "click", fmt::format("a GUI button \"{}\" drawn", text), "none in the last GUI pass");
     p.world.clickAt(hit->rect.x + hit->rect.w / 2, hit->rect.y + hit->rect.h / 2);
   }, kPlayers},
  {"clickAt", V::array, {}, [](const json& s, const Where& w) { checkVec(s["clickAt"], 2, w.at("clickAt")); },
   [](RunInProgress& p, const Step& s) { p.world.clickAt(s.data["clickAt"][0].get<float>(), s.data["clickAt"][1].get<float>()); }, kPlayers},
  {"clickUI", V::string, {}, [](const json& s, const Where& w) { needsComponent(s, "clickUI", "Button", w, "clickUI clicks a retained UI button"); },
   [](RunInProgress& p, const Step& s) {
     if (SceneObject* o = p.object(s, s.data["clickUI"])) {
       auto* b = o->get<Button>();
       if (!b) p.failure(s, "clickUI", "an object with a Button", fmt::format("'{}' has none", o->id()));
       else if (!b->click()) p.world.emit(ClickIgnored{o->id()});
     }
   }, kPlayers, kNamesObject},
  {"call", V::string, {"operation", "arg"},
   [](const json& s, const Where& w) {
     if (!s.contains("operation") || !s["operation"].is_string() || s["operation"].get<std::string>().find('.') == std::string::npos)
       w.at("operation").fail("needs \"operation\": \"Class.Operation\"");
     const std::string op = s["operation"];
     const ClassInfo* info = Registry::instance().find(op.substr(0, op.find('.')));
     if (!info || !info->op(op.substr(op.find('.') + 1))) w.at("operation").fail(fmt::format("no operation '{}' is declared", op));
     needsComponent(s, "call", info->name, w, fmt::format("it does not offer {}", op));
   },
   [](RunInProgress& p, const Step& s) {
     if (SceneObject* o = p.object(s, s.data["call"])) {
       const std::string op = s.data["operation"];
       const std::string cls = op.substr(0, op.find('.'));
       if (!callOperation(*o, cls, op.substr(op.find('.') + 1), argOf(s.data), true))
         p.failure(s, "call", fmt::format("'{}' to carry {}", o->id(), cls), "it does not");
     }
   }, false, kNamesObject},
  {"activate", V::string, {}, nullptr, activation, false, kNamesObject},
  {"deactivate", V::string, {}, nullptr, activation, false, kNamesObject},
  {"acceptConsent", V::boolean, {}, nullptr,
   [](RunInProgress& p, const Step& s) {
     if (s.data["acceptConsent"].get<bool>() && !p.world.scriptedConsent().acceptConsent())
       p.failure(s, "acceptConsent", "an open consent dialog", "none open");
   }, kPlayers},
  {"adReady", V::string, {"ready"},
   [](const json& s, const Where& w) {
     if (s.contains("ready") && !s["ready"].is_boolean()) w.at("ready").fail("must be true or false");
   },
   [](RunInProgress& p, const Step& s) { p.world.scriptedNetwork().setReady(s.data["adReady"].get<std::string>(), s.data.value("ready", true)); }, kPlayers},
  {"adFinish", V::string, {"result"},
   [](const json& s, const Where& w) {
     if (!s.contains("result") || !s["result"].is_string() || !kShowResultNames.find(s["result"].get<std::string>()))
       w.at("result").fail("needs \"result\": \"failed\", \"skipped\" or \"finished\"");
   },
   [](RunInProgress& p, const Step& s) {
     const ShowResult result = *kShowResultNames.find(s.data["result"].get<std::string>());
     const std::string placement = s.data["adFinish"];
     if (!p.world.scriptedNetwork().finish(placement, result))
       p.failure(s, "adFinish", fmt::format("placement \"{}\" being shown", placement), "it is not");
   }, kPlayers},
  {"expect", V::object, {},
   [](const json& s, const Where& w) {
     for (auto& [k, v] : s["expect"].items()) {
       const Where at = w.at("expect").at(k);
       const ExpectRow* row = expectRow(k);
       if (!row) {
         std::vector<std::string> kinds;
         for (auto& e : expectRows()) kinds.emplace_back(e.name);
         at.fail(fmt::format("unknown expectation '{}'{}", k, didYouMean(k, kinds)));
       }
       row->check(v, at);
     }
   },
   nullptr, kPlayers},
};
// clang-format on

}  // namespace

const std::vector<ActionRow>& actionRows() {
  static const std::vector<ActionRow> all = [] {
    std::vector<ActionRow> rows = kActions;
    const auto& editing = editorActionRows();
    rows.insert(rows.end() - 1, editing.begin(), editing.end());  // "expect" stays last
    return rows;
  }();
  return all;
}

}  // namespace mk
