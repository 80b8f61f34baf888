// The class reference: what the declarations say of each class, its example level data, and the
// generated docs/classes.md kept current.
#include "host/reference/class_reference.h"
#include "host/level/fields.h"
#include "host/level/game.h"
#include "host/level/json_file.h"
#include "host/io/memory_store.h"
#include "host/scenarios/runner.h"
#include "platform/declare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace mk {
namespace {

// Every class's example is level data the loader takes as it stands.
TEST(ClassReference, EveryExampleLoads) {
  for (auto& [name, info] : Registry::instance().all()) {
    if (info->family.empty()) continue;  // a test's own probe
    SCOPED_TRACE(name);
    const nlohmann::json example = exampleFor(*info);
    bool uses = false;
    const std::string& type = name;  // clang 14 cannot capture a structured binding
    std::function<void(const nlohmann::json&)> look = [&](const nlohmann::json& objects) {
      for (auto& o : objects) {
        for (auto& c : o.value("components", nlohmann::json::array())) uses = uses || c["type"] == type;
        look(o.value("children", nlohmann::json::array()));
      }
    };
    look(example);
    EXPECT_TRUE(uses) << "the example does not use the class";
    EXPECT_NO_THROW(checkScene({{"name", "example"}, {"objects", example}}, name + " example"));
  }
}

// Every class of the game says what it is for, and every configurable field, class-wide field and
// operation has its line: the reference has no blank entries.
TEST(ClassReference, EveryClassAndFieldIsDescribed) {
  for (auto& [name, info] : Registry::instance().all()) {
    if (info->family.empty()) continue;
    SCOPED_TRACE(name);
    EXPECT_FALSE(info->about.empty());
    std::function<void(const std::vector<FieldInfo>&, const std::string&)> fields = [&](const std::vector<FieldInfo>& list,
                                                                                        const std::string& prefix) {
      for (auto& f : list) {
        if (f.visibility == Visibility::Private) continue;
        EXPECT_FALSE(f.doc.empty()) << prefix << f.name;
        if (f.element && f.element->record) fields(f.element->record->fields, f.name + "[].");
      }
    };
    fields(info->fields, "");
    for (auto& f : info->statics) EXPECT_FALSE(f.info.doc.empty()) << f.name;
    for (auto& o : info->ops) EXPECT_FALSE(o.doc.empty()) << o.name;
  }
}

TEST(ClassReference, ADeclarationCarriesItsDocs) {
  const nlohmann::ordered_json door = describeClass(*Registry::instance().find("DoorScript"));
  EXPECT_EQ(door["family"], "interactables");
  EXPECT_NE(door["about"].get<std::string>().find("doorName"), std::string::npos);
  const auto field = [&](const std::string& n) {
    for (auto& f : door["fields"])
      if (f["name"] == n) return f;
    return nlohmann::ordered_json();
  };
  EXPECT_EQ(field("doorOpenAngle")["unit"], "degrees");
  EXPECT_EQ(field("myFx")["empty"]["skips"], true);
  EXPECT_FALSE(field("doorName")["doc"].get<std::string>().empty());
  EXPECT_EQ(door["tags"][0]["tag"], "Door");
  EXPECT_EQ(door["tags"][0]["role"], "carries");
  EXPECT_FALSE(door["operations"][0]["doc"].get<std::string>().empty());
}

// A level author's locked door and its key, built from `missionkit classes DoorScript` alone: the
// fixture's scene is the entry's example as it stands, and its scenario plays the door shut, the
// key taken and the door open.
TEST(ClassReference, TheDoorEntryBuildsALockedDoorThatPlays) {
  const std::string dir = std::string(MK_SOURCE_DIR) + "/tests/fixtures/door_reference/";
  const nlohmann::json scene = readJsonFile(dir + "scenes/door.json");
  EXPECT_EQ(scene["objects"], nlohmann::json(exampleFor(*Registry::instance().find("DoorScript"))))
      << "regenerate the fixture's scene from the DoorScript entry's example";
  MemoryStore store;
  const Outcome out = runScenario(loadScenario(dir + "door.json"), store, {});
  EXPECT_GT(out.expectations, 0);
  for (auto& f : out.failures)
    ADD_FAILURE() << "frame " << f.frame << ": " << f.what << ": expected " << f.expected << ", found " << f.found;
}

TEST(ClassReference, TheCommittedMarkdownIsCurrent) {
  std::ifstream in(std::string(MK_SOURCE_DIR) + "/docs/classes.md");
  const std::string committed(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(committed == referenceMarkdown())
      << "docs/classes.md is out of date with the classes' declarations; regenerate it with\n"
         "  ./build/debug/missionkit classes --markdown > docs/classes.md";
}

}  // namespace
}  // namespace mk
