// The class reference: what the declarations say of each class, its example level data, and the
// generated docs/classes.md kept current.
#include "host/class_reference.h"
#include "host/fields.h"
#include "host/game.h"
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

TEST(ClassReference, TheCommittedMarkdownIsCurrent) {
  std::ifstream in(std::string(MK_SOURCE_DIR) + "/docs/classes.md");
  const std::string committed(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(committed == referenceMarkdown())
      << "docs/classes.md is out of date with the classes' declarations; regenerate it with\n"
         "  ./build/debug/missionkit classes --markdown > docs/classes.md";
}

}  // namespace
}  // namespace mk
