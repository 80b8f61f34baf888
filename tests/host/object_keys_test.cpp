// An object's own keys, one row each: what the loader reads of a key, the writer gives back and a
// copy takes.
#include "host/level/loader.h"
#include "host/level/object_keys.h"
#include "host/level/scene.h"
#include "host/level/scene_writer.h"
#include "platform/null_host.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

// Every key the host keeps, away from what a new object has.
const char* const kObject = R"({"objects": [{"id": "crate", "name": "Crate", "tag": "Pickup", "layer": "IgnoreRaycast",
  "active": false, "position": [1, 2, 3], "rotation": [0, 90, 0], "collider": {"sphere": 2, "center": [0, 0, 0], "trigger": true, "enabled": true},
  "body": "dynamic", "look": {"hidden": true}, "rect": [0, 0, 10, 10], "lint": {"ignore": []}}]})";

TEST(ObjectKeys, EveryRowReadsWritesAndCopies) {
  NullHost host;
  Scene scene(host, host);
  SceneFile file;
  file.path = "crate.json";
  file.given = std::make_shared<const nlohmann::json>(nlohmann::json::parse(kObject));
  const auto roots = buildScene(scene, file);
  ASSERT_EQ(roots.size(), 1u);
  const nlohmann::ordered_json state = objectState(*roots[0]);
  int copies = 0;
  const SceneObject& copy = scene.copy(*roots[0], copies);
  for (const ObjectKey& key : objectKeys()) {
    EXPECT_EQ(objectKey(key.name), &key);
    if (!key.state) continue;
    const std::string name(key.name);
    // What was read is what the file says, and not what an object left without the key has (but
    // for the id, which is its own fallback).
    const auto plain = [](const nlohmann::ordered_json& v) { return nlohmann::json::parse(v.dump()); };
    EXPECT_EQ(plain(state[name]), (*file.given)["objects"][0][name]) << name;
    if (name != "id") {
      EXPECT_NE(state[name], key.fallback("crate")) << name;
    }
    if (key.copy) {
      EXPECT_EQ(key.state(copy), state[name]) << name;
    }
  }
  EXPECT_EQ(objectKey("colour"), nullptr);
}

TEST(ObjectKeys, WriterLeavesOutWhatANewObjectHas) {
  const nlohmann::ordered_json original = nlohmann::ordered_json::parse(R"({"objects": [{"id": "a", "look": {"hidden": true}}]})");
  BuiltScene built(nlohmann::json::parse(original.dump()), "a.json");
  EXPECT_EQ(writeScene(original, built.roots()), original);
}

}  // namespace
}  // namespace mk
