// Pickups: the take test, the once-only take, the removal delay of every member, pausing.
#include "missions/mission_counters.h"
#include "missions/pickups.h"
#include "platform/animation.h"
#include "tests/missions/missions_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::Harness;
using testing::TraceLog;


// The player's capsule starts inside the item's volume; the item's hook raises an AmmoMission count.
std::string scene(std::string_view type, std::string_view soundField, std::string_view playerTag = "Player",
                  bool playerInside = true) {
  return fmt::format(R"({{"name": "s", "objects": [
    {{"id": "counter", "components": [{{"type": "Text"}}, {{"type": "AmmoMission"}}]}},
    {{"id": "item", "tag": "Objective", "position": [0, 0, 4], "collider": {{"box": [2, 2, 2], "trigger": true}},
      "components": [{{"type": "Animator"}}, {{"type": "{}", "{}": "take.wav",
        "onDie": [{{"target": "counter", "call": "AmmoMission.SaveCivilian"}}]}}]}},
    {{"id": "player", "tag": "{}", "position": [0, 0, {}], "body": "kinematic",
      "collider": {{"capsule": {{"radius": 0.5, "height": 2}}}}}}]}})",
                     type, soundField, playerTag, playerInside ? 4 : -10);
}

struct Member {
  const char* type;
  const char* soundField;
  bool needsUse;
  int removedAtFrame;  // the first physics step is in frame 1 (clock 1/60); removal ends that frame + delay
};

// The family table as the level data sees it: the sound field's name, whether "Use" is needed, and
// the frame at whose end the item goes (frame 1 + removal delay at 60 frames a second).
const Member kMembers[] = {
    {"AmmoCollect", "ammoSound", true, 61}, {"BriefcaseCollect", "briefcaseSound", true, 7},
    {"FoodCollect", "foodSound", true, 61}, {"FuseCollect", "fuseSound", true, 7},
    {"GasCollect", "gasSound", true, 61},   {"MissionCollect", "ammoSound", true, 7},
    {"PageCollect", "PageSound", true, 7},  {"TeddyCollect", "teddySound", true, 7},
    {"BombDefuse", "bombSound", false, 4},  {"SaveCivilian", "saveSound", true, 181},
};

class PickupFamily : public ::testing::TestWithParam<Member> {};

TEST_P(PickupFamily, TakenOnceThenRemovedAfterItsDelayWhileStillTaggedUntilThen) {
  const Member m = GetParam();
  Harness h(scene(m.type, m.soundField));
  TraceLog trace(h);
  if (m.needsUse) h.hold("Use");
  h.frames(2);  // frame 1 holds the first physics step: enter and stay
  EXPECT_EQ(h.rec().sounds["take.wav"], 1);
  EXPECT_EQ(AmmoMission::classCount, 1);
  EXPECT_FALSE(h.obj("item").collider()->enabled());

  // Taken: still in the scene, active and tagged until the end of its removal frame.
  h.frames(m.removedAtFrame - 2);
  ASSERT_TRUE(h.find("item"));
  EXPECT_EQ(h.world().countWithTag("Objective"), 1);
  h.frames(1);
  EXPECT_FALSE(h.find("item"));
  EXPECT_EQ(h.world().countWithTag("Objective"), 0);

  // Standing in the volume and holding "Use" the whole time took it once, with one sound at the item.
  EXPECT_EQ(AmmoMission::classCount, 1);
  auto sounds = trace.events("sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["at"], (nlohmann::json{0, 0, 4}));
  EXPECT_EQ(sounds[0]["volume"], 1.0);
}

INSTANTIATE_TEST_SUITE_P(EveryMember, PickupFamily, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.type); });

TEST(Pickup, StandingInsideWithoutUseWaitsUntilUseIsHeld) {
  Harness h(scene("AmmoCollect", "ammoSound"));
  h.frames(30);
  EXPECT_TRUE(h.obj("item").collider()->enabled());
  EXPECT_EQ(AmmoMission::classCount, 0);
  // Held for one frame only: frame 30 has no physics step (steps of 0.02 s, frames of 1/60 s), 31 has.
  h.press("Use");
  h.frames(1);
  EXPECT_EQ(AmmoMission::classCount, 0);
  h.press("Use");
  h.frames(1);
  EXPECT_EQ(AmmoMission::classCount, 1);
  h.hold("Use");
  h.frames(30);
  EXPECT_EQ(AmmoMission::classCount, 1);
  EXPECT_EQ(h.rec().sounds["take.wav"], 1);
}

TEST(Pickup, HoldingUseWhileWalkingInTakesAtTheFirstStay) {
  Harness h(scene("GasCollect", "gasSound", "Player", false));
  h.hold("Use");
  h.frames(10);
  EXPECT_EQ(AmmoMission::classCount, 0);
  h.obj("player").setPosition({0, 0, 4});
  h.frames(2);
  EXPECT_EQ(AmmoMission::classCount, 1);
}

TEST(Pickup, OnlyThePlayerTakesIt) {
  for (const char* type : {"AmmoCollect", "BombDefuse"}) {
    Harness h(scene(type, type == std::string("BombDefuse") ? "bombSound" : "ammoSound", "Flesh"));
    h.hold("Use");
    h.frames(30);
    EXPECT_TRUE(h.obj("item").collider()->enabled()) << type;
    EXPECT_EQ(AmmoMission::classCount, 0) << type;
  }
}

TEST(Pickup, ABombIsDefusedOnEnteringAndStayingAddsNothing) {
  Harness h(scene("BombDefuse", "bombSound", "Player", false));
  h.frames(5);
  h.obj("player").setPosition({0, 0, 4});
  h.frames(2);  // no "Use" at all
  EXPECT_EQ(AmmoMission::classCount, 1);
  // Stays and "Use" inside do nothing, even were the volume still reporting.
  auto& bomb = h.get<BombDefuse>("item");
  h.hold("Use");
  h.frames(1);
  bomb.onTriggerStay(*h.obj("player").collider());
  EXPECT_EQ(AmmoMission::classCount, 1);
}

TEST(Pickup, AFurtherContactAfterTheTakeDoesNothing) {
  Harness h(scene("PageCollect", "PageSound"));
  h.hold("Use");
  h.frames(2);
  ASSERT_EQ(AmmoMission::classCount, 1);
  // A report already queued in the same step reaches the item after its volume was disabled.
  h.get<PageCollect>("item").onTriggerStay(*h.obj("player").collider());
  EXPECT_EQ(AmmoMission::classCount, 1);
  EXPECT_EQ(h.rec().sounds["take.wav"], 1);
}

TEST(Pickup, PausedRightAfterTheTakeTheItemStaysUntilTimeRunsAgain) {
  Harness h(scene("AmmoCollect", "ammoSound"));
  h.hold("Use");
  h.frames(2);
  h.world().setTimeScale(0);
  h.frames(300);
  EXPECT_TRUE(h.find("item"));
  EXPECT_EQ(h.rec().sounds["take.wav"], 1);
  EXPECT_EQ(AmmoMission::classCount, 1);
  h.world().setTimeScale(1);
  h.frames(60);  // 59 frames of the delay were left
  EXPECT_FALSE(h.find("item"));
}

TEST(Pickup, ACivilianIsHappyOnItsOwnAnimatorAndCannotBeRescuedTwice) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "other", "components": [{"type": "Animator"}]},
    {"id": "civ", "tag": "Objective", "collider": {"box": [2, 2, 2], "trigger": true},
     "components": [{"type": "Animator"}, {"type": "SaveCivilian", "saveSound": "thanks.wav", "animator": "other"}]},
    {"id": "player", "tag": "Player", "body": "kinematic", "collider": {"capsule": {"radius": 0.5, "height": 2}}}]})");
  h.hold("Use");
  h.frames(2);
  EXPECT_EQ(h.get<Animator>("civ").triggerCount("IsHappy"), 1);
  EXPECT_EQ(h.get<Animator>("other").triggerCount("IsHappy"), 0);  // the level data's value is replaced
  h.frames(178);
  EXPECT_TRUE(h.find("civ"));
  EXPECT_EQ(h.get<Animator>("civ").triggerCount("IsHappy"), 1);
  EXPECT_EQ(h.rec().sounds["thanks.wav"], 1);
  h.frames(2);
  EXPECT_FALSE(h.find("civ"));
}

}  // namespace
}  // namespace mk
