/*
 * Holds a scenario against its games without playing it. For each run it gathers the object ids of
 * all scenes of the run's game, adds the ids its own steps create, and then goes through the steps
 * and their expectations, turning each id or scene name it cannot find into a warning. Ids are
 * pooled over all scenes and over the whole run, so silence does not mean that the object is there
 * at the moment a step names it.
 */
#include "host/scenarios/scenario_lint.h"

#include "host/level/game.h"
#include "host/scenarios/runner.h"
#include "host/scenarios/scenario_rows.h"
#include "platform/field_codec.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <set>

namespace mk {

using nlohmann::json;

namespace {

// Every object of a game's scenes by id, with the component types it carries in any of them.
void objectsIn(const json& list, std::map<std::string, std::set<std::string>>& out) {
  for (const json& o : list) {
    if (!o.is_object()) continue;
    // An id that several scenes use gets one entry, with the component types of all of them
    // together.
    auto& types = out[o.value("id", "")];
    if (o.contains("components") && o["components"].is_array())
      for (const json& c : o["components"])
        if (c.is_object()) types.insert(c.value("type", ""));
    if (o.contains("children") && o["children"].is_array()) objectsIn(o["children"], out);
  }
}

std::map<std::string, std::set<std::string>> objectsOf(const Game& game) {
  std::map<std::string, std::set<std::string>> out;
  // A std::function, because a lambda held by auto could not call itself for the children.
  std::function<void(const json&)> walk = [&](const json& list) {
    for (const json& o : list) {
      if (!o.is_object()) continue;
      auto& types = out[o.value("id", "")];
      if (o.contains("components"))
        for (const json& c : o["components"]) types.insert(c.value("type", ""));
      if (o.contains("children") && o["children"].is_array()) walk(o["children"]);
    }
  };
  // The document is held by the if statement, so it stays alive while walk reads references into
  // it. A scene without an "objects" array adds nothing.
  for (const SceneFile& sf : game.scenes)
    if (const auto doc = sf.document(); doc->contains("objects") && (*doc)["objects"].is_array()) walk((*doc)["objects"]);
  return out;
}

}  // namespace

std::vector<LintWarning> lintScenario(const Scenario& scenario) {
  std::vector<LintWarning> out;
  for (const Run& run : scenario.runs) {
    if (!run.game) continue;
    // Built anew for each run, so ids added by one run's steps do not hide a missing object in the
    // next.
    auto objects = objectsOf(*run.game);
    // Objects an edit-mode step makes stand beside the scenes' own.
    for (const Step& st : run.steps) {
      // objectsIn takes a list, so the one object is wrapped in an array; its children are
      // gathered too. All steps are read before any is checked, so the order of adding and naming
      // does not matter here.
      if (st.action == "add" && st.data["add"].is_object()) objectsIn(json::array({st.data["add"]}), objects);
      // Indexing the map is enough to enter the id; the lookup below asks only for the key.
      if (st.action == "duplicate" && st.data.contains("as") && st.data["as"].is_string()) objects[st.data["as"]];
    }
    const auto warn = [&](const Step& st, std::string ptr, std::string id, std::string message) {
      out.push_back({"scenario", run.source, run.scene, std::move(id), "", "", st.pointer + ptr, std::move(message)});
    };
    // A copy ("crate#1") stands for its template.
    const auto known = [&](std::string id) {
      // The id is a copy, cut at the first '#', so "crate#1" is looked up as "crate" while the
      // warning still shows it as written.
      if (const auto copy = id.find('#'); copy != std::string::npos) id.resize(copy);
      return objects.count(id) > 0;
    };
    const auto noObject = [&](const Step& st, const std::string& ptr, const std::string& id, const std::string& what) {
      if (!known(id))
        warn(st, ptr, id,
             fmt::format("{} names it, and no scene of the game '{}' has an object of that id: {} fails when it runs; "
                         "name an object's \"id\" as its scene file spells it",
                         what, run.game->name, st.action == "expect" ? "the expectation" : "the step"));
    };
    for (const Step& st : run.steps) {
      // The runner's table says which steps name an object by their value.
      const ActionRow* row = actionRow(st.action);
      // The type is tested before the string is read, since get throws on other types. An empty
      // value names no object and is passed over.
      if (row && row->namesObject && st.data[st.action].is_string() && !st.data[st.action].get<std::string>().empty())
        noObject(st, "/" + st.action, st.data[st.action], "the step \"" + st.action + "\"");
      if (st.action != "expect" || !st.data["expect"].is_object()) continue;
      for (const auto& [kind, v] : st.data["expect"].items()) {
        // Kinds with a plain value or a list, such as "log", name no objects; "scene" is handled
        // after the loop.
        if (!v.is_object()) continue;
        const std::string at = "/expect" + pointerStep(kind);
        if (kind == "active" || kind == "text" || kind == "position" || kind == "euler")
          for (const auto& [id, want] : v.items()) noObject(st, at + pointerStep(id), id, "the expectation \"" + kind + "\"");
        // Expecting false is met by an object that is missing, so only true is worth a warning.
        if (kind == "exists")
          for (const auto& [id, want] : v.items())
            if (want == true) noObject(st, at + pointerStep(id), id, "the expectation \"exists\"");
        if (kind == "field")
          for (const auto& [name, want] : v.items()) {
            if (name.find("::") != std::string::npos) continue;  // a class-wide field
            // Cut at the first dot, as parseFieldName does: "crate.Box.speed" asks for "crate".
            const std::string id = name.substr(0, name.find('.'));
            noObject(st, at + pointerStep(name), id, "the expectation \"field\"");
          }
      }
      if (st.data["expect"].contains("scene") && st.data["expect"]["scene"].is_string()) {
        const std::string scene = st.data["expect"]["scene"];
        // A negative index means the game has no scene of that name. The warning carries no object
        // id, since none is at fault.
        if (run.game->indexOf(scene) < 0)
          warn(st, "/expect/scene", "",
               fmt::format("it expects the scene '{}', and the game '{}' has no scene of that name: the expectation "
                           "can never hold; name a scene of the game file",
                           scene, run.game->name));
      }
    }
  }
  return out;
}

}  // namespace mk
