// Carried items answering the use action: the key inventory, the hooks' order, the pooled sound,
// the release of decals and arrows, and the player walking through items.
#include "interactables/carried_items.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;
using Lines = std::vector<std::string>;

// Notes the calls wired to it and the trigger reports it gets.
class Journal final : public Component {
 public:
  Lines seen;
  void First() { seen.push_back("first"); }
  void Second() { seen.push_back("second"); }
  void onTriggerEnter(Collider& o) override { seen.push_back("enter " + o.object().id()); }
  static void declare(Declare<Journal>& d) { d.op("First", &Journal::First).op("Second", &Journal::Second); }
};

struct Registered {
  Registered() {
    registerAllClasses();
    Registry::instance().add<Journal>("Journal");
  }
} registered;

// A key with a bullet hole (and an older, hidden one) and an arrow stuck in it, a second key of the
// same name, a crate wired to the journal, a bare item, the pool and the player with its view.
constexpr const char* kItems = R"({"name": "items", "objects": [
  {"id": "player", "tag": "Player", "position": [0, 1, -10], "body": "kinematic",
   "collider": {"capsule": {"radius": 0.5, "height": 2}}, "components": [{"type": "Player"}, {"type": "Journal"}],
   "children": [{"id": "view", "components": [{"type": "MainCamera", "player": "player"}]}]},
  {"id": "pool", "position": [100, 0, 0], "components": [{"type": "ObjectPool"}]},
  {"id": "key", "tag": "Usable", "position": [0, 1, 5], "rotation": [0, 90, 0], "collider": {"box": [0.5, 0.5, 0.5], "trigger": true},
   "components": [{"type": "KeyPickup", "pickupSound": "key.wav", "itemName": "key1"}],
   "children": [
     {"id": "hole", "position": [0, 0, -0.25], "components": [{"type": "DecalMarker", "holder": "hole"}]},
     {"id": "oldHole", "active": false, "position": [0, 0.1, -0.25], "components": [{"type": "DecalMarker", "holder": "oldHole"}]},
     {"id": "arrow", "position": [0.2, 0, 0], "body": "kinematic", "collider": {"box": [0.05, 0.05, 0.8], "trigger": true},
      "components": [{"type": "ArrowProjectile"}]}]},
  {"id": "spare", "tag": "Usable", "position": [5, 1, 5], "collider": {"box": [0.5, 0.5, 0.5], "trigger": true}, "components": [{"type": "KeyPickup", "pickupSound": "key.wav", "itemName": "key1"}]},
  {"id": "crate", "tag": "Usable", "position": [-5, 1, 5],
   "components": [{"type": "SimplePickup", "pickupSound": "crate.wav",
                   "onDie_1": [{"target": "log", "call": "Journal.First"}],
                   "onDie_2": [{"target": "log", "call": "Journal.Second"}]}]},
  {"id": "bare", "tag": "Usable", "position": [-8, 1, 5], "components": [{"type": "SimplePickup"}]},
  {"id": "log", "components": [{"type": "Journal"}]}]})";

// The use action delivers PickUpItem by name with the player's object.
void pickUp(Harness& h, const char* item) { ASSERT_TRUE(sendOperation(h.obj(item), "PickUpItem", Arg{std::string("player")})); }

std::vector<json> soundEvents(const std::ostringstream& trace) {
  std::vector<json> out;
  std::istringstream in(trace.str());
  for (std::string line; std::getline(in, line);) {
    auto j = json::parse(line);
    if (j["ev"] == "sound") out.push_back(j);
  }
  return out;
}

TEST(KeyPickup, AddsItsNameOncePlaysWhereItLayAndIsGoneAtTheEndOfTheFrame) {
  Harness h(kItems);
  std::ostringstream trace;
  h.rec().setOutput(&trace);
  h.frames(1);
  pickUp(h, "key");
  EXPECT_EQ(h.get<Player>("player").keys(), Lines{"key1"});
  EXPECT_NE(h.find("key"), nullptr);  // until the end of the frame
  h.frames(1);
  EXPECT_EQ(h.find("key"), nullptr);
  pickUp(h, "spare");  // a name already held: the inventory stays as it was
  h.frames(1);
  EXPECT_EQ(h.get<Player>("player").keys(), Lines{"key1"});
  EXPECT_EQ(h.find("spare"), nullptr);

  const auto sounds = soundEvents(trace);
  ASSERT_EQ(sounds.size(), 2u);
  const json& s = sounds[0];
  EXPECT_EQ(s["clip"], "key.wav");
  EXPECT_EQ(s["at"], (json{0.0, 1.0, 5.0}));
  EXPECT_EQ(s["volume"], 0.75);
  EXPECT_EQ(s["spatialBlend"], 1.0);
  EXPECT_EQ(s["pitch"], 1.0);
  EXPECT_EQ(s["minDistance"], 1.0);
  EXPECT_EQ(s["maxDistance"], 500.0);
  EXPECT_EQ(s["pooled"], true);
  EXPECT_EQ(sounds[1]["at"], (json{5.0, 1.0, 5.0}));
}

TEST(KeyPickup, TakenInTheSceneFirstFrameBeforeItsFirstFrameHookStillGivesItsKey) {
  Harness h(kItems);
  pickUp(h, "key");  // the use action of the first frame's input comes before any first-frame hook
  h.frames(1);
  EXPECT_EQ(h.get<Player>("player").keys(), Lines{"key1"});
  EXPECT_EQ(h.find("key"), nullptr);
  EXPECT_EQ(h.rec().sounds["key.wav"], 1);
}

TEST(SimplePickup, InvokesItsHooksInOrderAndAddsNoKey) {
  Harness h(kItems);
  h.frames(1);
  pickUp(h, "crate");
  pickUp(h, "bare");  // empty hooks, no sound: it only goes
  h.frames(1);
  EXPECT_EQ(h.get<Journal>("log").seen, (Lines{"first", "second"}));
  EXPECT_TRUE(h.get<Player>("player").keys().empty());
  EXPECT_EQ(h.rec().sounds["crate.wav"], 1);
  EXPECT_EQ(h.find("crate"), nullptr);
  EXPECT_EQ(h.find("bare"), nullptr);
}

TEST(FreePooledObjects, ParksDecalsInThePoolAndSetsArrowsFreeBeforeTheItemGoes) {
  Harness h(kItems);
  h.frames(1);
  const Vec3 holeAt = h.obj("hole").position(), oldHoleAt = h.obj("oldHole").position(), arrowAt = h.obj("arrow").position();
  const Quat arrowTurn = h.obj("arrow").rotation();
  pickUp(h, "key");
  SceneObject& arrow = h.obj("arrow");
  EXPECT_EQ(arrow.parent(), nullptr);
  EXPECT_NEAR(glm::distance(arrow.position(), arrowAt), 0, 1e-5f);  // where it was, until physics moves it
  EXPECT_NEAR(std::abs(glm::dot(arrow.rotation(), arrowTurn)), 1, 1e-5f);
  h.frames(1);
  ASSERT_EQ(h.find("key"), nullptr);

  for (const char* id : {"hole", "oldHole"}) {
    SCOPED_TRACE(id);
    SceneObject& decal = h.obj(id);
    EXPECT_EQ(decal.parent(), &h.obj("pool"));
    EXPECT_FALSE(decal.activeSelf());
  }
  EXPECT_NEAR(glm::distance(h.obj("hole").position(), holeAt), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(h.obj("oldHole").position(), oldHoleAt), 0, 1e-5f);

  EXPECT_TRUE(arrow.active());
  EXPECT_FALSE(arrow.body()->kinematic());
  EXPECT_FALSE(arrow.collider()->trigger());
  EXPECT_EQ(arrow.tag(), "Usable");
  EXPECT_TRUE(arrow.get<ArrowProjectile>()->falling);
  h.frames(30);
  EXPECT_LT(arrow.position().y, arrowAt.y);  // falling under gravity
}

TEST(CarriedItem, ThePlayerWalksThroughItemsWhileTheUseActionStillFindsThem) {
  Harness h(kItems);
  h.frames(1);
  SceneObject& player = h.obj("player");
  player.setPosition({5, 1, 4.8f});  // into the spare key's volume
  h.frames(3);
  EXPECT_EQ(h.get<Journal>("player").seen, Lines{});  // the pair is ignored: no report, no contact
  player.setPosition({5, 1, 3});
  h.frames(1);
  h.world().useAction();  // the view looks along +z at the key, 1.75 units away
  h.frames(1);
  EXPECT_EQ(h.find("spare"), nullptr);
  EXPECT_EQ(player.get<Player>()->keys(), Lines{"key1"});
}

}  // namespace
}  // namespace mk
