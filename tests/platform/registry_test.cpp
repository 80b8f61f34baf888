// The registry hands out each class declared in full, declaring it once, the first time it is asked for.
#include "platform/declare.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

int declarations = 0;

class LazyProbe final : public Component {
 public:
  int count = 0;
  static void declare(Declare<LazyProbe>& d) {
    ++declarations;
    d.about("Counts.").field("count", &LazyProbe::count).doc("How many.");
  }
};

class SecondOfTheName final : public Component {
 public:
  static void declare(Declare<SecondOfTheName>&) { ADD_FAILURE() << "a class under a taken name is never declared"; }
};

TEST(Registry, AClassIsDeclaredOnceWhenFirstAskedForByNameTypeOrTheWholeList) {
  Registry& r = Registry::instance();
  r.add<LazyProbe>("LazyProbe");
  EXPECT_EQ(declarations, 0);

  const ClassInfo* byName = r.find("LazyProbe");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(declarations, 1);
  ASSERT_NE(byName->field("count"), nullptr);
  EXPECT_EQ(byName->field("count")->doc, "How many.");
  EXPECT_EQ(byName->about, "Counts.");

  EXPECT_EQ(r.find(typeid(LazyProbe)), byName);
  EXPECT_EQ(r.all().at("LazyProbe").get(), byName);
  EXPECT_EQ(byName->fields.size(), 1u);
  EXPECT_EQ(declarations, 1);

  // A second class under the name is left out: the name and the first type keep the first class.
  r.add<SecondOfTheName>("LazyProbe");
  EXPECT_EQ(r.find("LazyProbe"), byName);
  EXPECT_EQ(r.find(typeid(SecondOfTheName)), nullptr);
  EXPECT_EQ(r.find(typeid(LazyProbe)), byName);
}

}  // namespace
}  // namespace mk
