// The id index finds each object by its id after any mix of entries going in and out, a table
// grown on the way and entries moved back over those taken out among them.
#include "host/level/id_index.h"
#include "host/level/scene.h"
#include "platform/null_host.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace mk {
namespace {

TEST(IdIndex, FindsWhatItHoldsAfterAnyMixOfInsertsAndErases) {
  NullHost host;
  Scene scene(host, host);
  std::vector<SceneObject*> objects;
  for (int i = 0; i < 600; ++i) objects.push_back(&scene.createObject("o" + std::to_string(i)));
  std::mt19937 random(7);
  for (const bool reserved : {false, true}) {
    IdIndex index;
    if (reserved) index.reserve(objects.size());
    std::map<std::string, SceneObject*> held;
    for (int step = 0; step < 20000; ++step) {
      SceneObject& o = *objects[random() % objects.size()];
      if (random() % 3 == 0) {
        index.erase(o.id());
        held.erase(o.id());
      } else {
        EXPECT_EQ(index.insert(o), held.emplace(o.id(), &o).second) << o.id();
      }
      ASSERT_EQ(index.size(), held.size());
    }
    for (SceneObject* o : objects) {
      const auto it = held.find(o->id());
      EXPECT_EQ(index.find(o->id()), it == held.end() ? nullptr : it->second) << o->id();
    }
    EXPECT_EQ(index.find("elsewhere"), nullptr);
    index.clear();
    EXPECT_EQ(index.find("o1"), nullptr);
  }
}

TEST(IdIndex, KeepsTheFirstObjectOfAnId) {
  NullHost host;
  Scene scene(host, host);
  SceneObject& first = scene.createObject("twin");
  SceneObject& second = scene.createObject("twin");
  IdIndex index;
  EXPECT_TRUE(index.insert(first));
  EXPECT_FALSE(index.insert(second));
  EXPECT_EQ(index.find("twin"), &first);
}

}  // namespace
}  // namespace mk
