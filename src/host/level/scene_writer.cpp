#include "host/level/scene_writer.h"

#include "host/level/json_file.h"
#include "host/level/kept_layout.h"
#include "host/level/loader.h"
#include "host/level/object_keys.h"
#include "host/io/output_file.h"
#include "platform/component.h"
#include "platform/declare.h"
#include "platform/object.h"

#include <fmt/format.h>

#include <fstream>
#include <map>

namespace mk {

using nlohmann::ordered_json;

namespace {

// The object's own keys the host keeps (not its components or children); null stands for an absent key.
ordered_json ownKeys(const SceneObject& o) {
  ordered_json j;
  for (const ObjectKey& k : objectKeys())
    if (k.state) j[k.name] = k.state(o);
  return j;
}

// What a new object would have for each own key: a key with this value is left out.
ordered_json defaultKeys(const std::string& id) {
  ordered_json j;
  for (const ObjectKey& k : objectKeys())
    if (k.state) j[k.name] = k.fallback(id);
  return j;
}

// A component's configurable fields that differ from `base` (a fresh one when null) go over `out`.
void writeComponent(const Component& live, const Component* base, ordered_json& out) {
  const ClassInfo& info = live.classInfo();
  const auto fresh = base ? nullptr : info.make();
  if (!base) base = fresh.get();
  for (auto& f : info.fields) {
    if (f.visibility == Visibility::Private) continue;
    ordered_json now = ordered_json(fieldValue(f, f.address(live)));
    if (now != ordered_json(fieldValue(f, f.address(*base)))) out[f.name] = std::move(now);
  }
}

class Writer {
 public:
  // `scratch`: the original read again, untouched, so that a key whose value is what the file gave is kept as written.
  Writer(const std::vector<SceneObject*>& scratchRoots, const ordered_json& original) {
    static const ordered_json none = ordered_json::array();
    index(scratchRoots, original.contains("objects") ? original["objects"] : none);
  }

  ordered_json object(const SceneObject& live) const {
    auto it = byId_.find(live.id());
    const SceneObject* base = it == byId_.end() ? nullptr : it->second.first;
    ordered_json out = it == byId_.end() ? ordered_json{{"id", live.id()}} : *it->second.second;
    const ordered_json now = ownKeys(live), was = base ? ownKeys(*base) : defaultKeys(live.id());
    for (auto& [k, v] : now.items()) {
      if (v == was[k]) continue;
      if (v.is_null()) out.erase(k);
      else out[k] = v;
    }
    components(live, base, out);
    if (!live.children().empty() || out.contains("children")) {
      ordered_json kids = ordered_json::array();
      for (const SceneObject* ch : live.children()) kids.push_back(object(*ch));
      if (!kids.empty() || !out["children"].empty()) out["children"] = std::move(kids);
    }
    return out;
  }

 private:
  void index(const std::vector<SceneObject*>& objects, const ordered_json& data) {
    for (std::size_t i = 0; i < objects.size() && i < data.size(); ++i) {
      byId_[objects[i]->id()] = {objects[i], &data[i]};
      if (data[i].contains("children")) index(objects[i]->children(), data[i]["children"]);
    }
  }

  // Components at the same place with the same type are written over their entry; others anew.
  static void components(const SceneObject& live, const SceneObject* base, ordered_json& out) {
    const auto& now = live.components();
    const ordered_json was = out.contains("components") ? out["components"] : ordered_json::array();
    ordered_json list = ordered_json::array();
    for (std::size_t i = 0; i < now.size(); ++i) {
      const Component* before = base && i < base->components().size() ? base->components()[i].get() : nullptr;
      if (before && &before->classInfo() != &now[i]->classInfo()) before = nullptr;
      ordered_json c = before && i < was.size() ? was[i] : ordered_json{{"type", now[i]->classInfo().name}};
      writeComponent(*now[i], before, c);
      list.push_back(std::move(c));
    }
    if (!list.empty() || out.contains("components")) out["components"] = std::move(list);
  }

  std::map<std::string, std::pair<const SceneObject*, const ordered_json*>, std::less<>> byId_;
};

}  // namespace

ordered_json objectState(const SceneObject& o) {
  ordered_json j = ownKeys(o);
  j["components"] = ordered_json::array();
  for (auto& c : o.components()) {
    ordered_json x{{"type", c->classInfo().name}};
    for (auto& f : c->classInfo().fields)
      if (f.visibility == Visibility::Public) x[f.name] = ordered_json(fieldValue(f, f.address(*c)));
    j["components"].push_back(std::move(x));
  }
  j["children"] = ordered_json::array();
  for (const SceneObject* ch : o.children()) j["children"].push_back(objectState(*ch));
  return j;
}

ordered_json writeScene(const ordered_json& original, const std::vector<SceneObject*>& roots, const std::string& where) {
  // The original read again, untouched, in a scene of its own.
  BuiltScene scratch(nlohmann::json::parse(original.dump()), where);
  Writer w(scratch.roots(), original);
  ordered_json out = original;
  ordered_json objects = ordered_json::array();
  for (const SceneObject* r : roots) objects.push_back(w.object(*r));
  out["objects"] = std::move(objects);
  return out;
}

std::optional<ordered_json> rewrittenScene(const std::filesystem::path& file, const std::vector<SceneObject*>& roots) {
  const ordered_json original = readOrderedJsonFile(file);
  ordered_json written = writeScene(original, roots, file.string());
  if (written == original) return std::nullopt;
  // What is written must read back; a scene the loader would refuse never reaches the file.
  checkScene(nlohmann::json::parse(written.dump()), file.string());
  return written;
}

std::string sceneText(const std::filesystem::path& file, const ordered_json& doc) {
  std::string text;
  try {
    text = readJsonText(file);
    return keepingLayout(text, doc);
  } catch (const InputError&) {
  } catch (const std::invalid_argument&) {
    // The file is no JSON any more (or cannot be read): the document replaces it whole.
  }
  return doc.dump(2) + "\n";
}

void replaceSceneFile(const std::filesystem::path& file, const ordered_json& doc) {
  const std::string text = sceneText(file, doc);
  OutputFile out(file, "the scene");
  out.write(text);
  out.commit();
}

bool saveScene(const std::filesystem::path& file, const std::vector<SceneObject*>& roots) {
  const auto written = rewrittenScene(file, roots);
  if (written) replaceSceneFile(file, *written);
  return written.has_value();
}

}  // namespace mk
