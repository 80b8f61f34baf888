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

// Many at once, put in part by part of the table over entries it held already: each found, the
// first object of an id kept, and the first whose id was taken named by its place.
TEST(IdIndex, SettlesManyAtOnceAsInsertingThemInTurnWould) {
  NullHost host;
  Scene scene(host, host);
  std::vector<SceneObject*> held, later;
  for (int i = 0; i < 300; ++i) held.push_back(&scene.createObject("h" + std::to_string(i)));
  for (int i = 0; i < 20000; ++i) later.push_back(&scene.createObject("o" + std::to_string(i)));
  later.push_back(&scene.createObject("o7"));  // taken by one of its own
  later.push_back(&scene.createObject("h5"));  // taken by one held before
  later.push_back(&scene.createObject("o19999"));
  IdIndex index;
  for (SceneObject* o : held) index.insert(*o);
  for (SceneObject* o : later) index.insertLater(*o);
  EXPECT_EQ(index.unsettled(), later.size());
  EXPECT_EQ(index.settle(later), 20000u);
  EXPECT_EQ(index.unsettled(), 0u);
  EXPECT_EQ(index.size(), 20300u);
  for (SceneObject* o : held) EXPECT_EQ(index.find(o->id()), o);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(index.find(later[i]->id()), later[i]);
  for (SceneObject* o : later) index.insertLater(*o);
  EXPECT_EQ(index.settle(later), 0u);  // all of them taken now
  IdIndex none;
  for (int i = 0; i < 20000; ++i) none.insertLater(*later[i]);
  EXPECT_EQ(none.settle(std::span(later).first(20000)), 20000u);  // none taken: the count
}

}  // namespace
}  // namespace mk
