// Mission counters: the number shown, completion re-applied in every frame, the completion sequences,
// the class-wide counters, pausing, and the timelines with pickups.
#include "missions/mission_counters.h"
#include "platform/ui.h"
#include "tests/missions/missions_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace mk {
namespace {

using testing::Harness;


// Runs the mission counters through a table of classes and a set of special scenes. A counter
// keeps a class-wide number, raised by an operation that other objects call, and separately looks
// in every frame for active objects of its tag. When there are none it switches its targets, at
// once or after a sequence of one or three seconds. The table tests build a scene for each row and
// reach operations and counts by name. Frames count from 0 at 60 a second, so a one-second
// sequence begun in frame 0 ends in frame 60.
struct Target {
  const char* field;
  bool endsActive;  // what the completion leaves it at; the scene starts it the other way
};

// One counter class as data. The strings must match the names registered for the type, since the
// tests find its fields, its operation and its static count through them. With destroysSelf the
// counter's object is gone once the sequence has ended.
struct Row {
  const char* type;
  const char* tag;
  const char* increment;
  const char* classField;
  std::vector<Target> targets;  // in declaration order
  int delayFrames;              // 0 for counters that complete at once
  bool destroysSelf;
};

// The family as the level data and the runner see it.
const std::vector<Row>& rows() {
  // bombCount stands in four rows but is a separate integer in each class. FuseMission's textObj
  // ends inactive although the sequence shows it first; the table checks only the end state.
  static const std::vector<Row> r = {
      {"AmmoMission",
       "Objective",
       "SaveCivilian",
       "ammoCount",
       {{"ObjTrigger", true}, {"ObjTriggerA", true}, {"ObjTrigger1", false}},
       0,
       false},
      {"BriefcaseMission", "Objective", "SaveCivilian", "briefcaseCount", {{"ObjTrigger", true}}, 0, false},
      {"CivilianSaveMission", "Objective", "SaveCivilian", "saveCount", {{"ObjTrigger", true}}, 0, false},
      {"DefuseBombMission", "Bomb", "SaveCivilian", "bombCount", {{"ObjTrigger", true}}, 0, false},
      {"DefuseBombMission2",
       "Bomb",
       "SaveCivilian",
       "bombCount",
       {{"ObjTrigger", true}, {"ObjTrigger1", true}, {"ObjTrigger2", false}},
       0,
       false},
      {"FoodMission", "Food", "SaveCivilian", "foodCount", {{"ObjTrigger", true}}, 0, false},
      {"GasMission", "Gasoline", "SaveCivilian", "gasCount", {{"ObjTrigger", true}}, 0, false},
      {"PageMission",
       "Page",
       "PagePickup",
       "pageCount",
       {{"ObjTrigger", true}, {"ObjTrigger1", true}, {"ObjTrigger2", false}, {"ObjTrigger3", false}, {"ObjTrigger4", true}},
       0,
       false},
      {"BombMission", "Objective", "GetThoseBombs", "bombCount", {{"Obj1", true}}, 60, true},
      {"FuseMission", "Fuse", "GetThoseFuses", "fuseCount", {{"textObj", false}, {"Obj1", false}, {"Obj2", true}}, 180, true},
      {"JerryMission",
       "Objective",
       "GetThoseBombs",
       "bombCount",
       {{"ObjT1", true}, {"ObjT2", true}, {"ObjT3", true}, {"ObjF1", false}, {"ObjF2", false}},
       60,
       true},
      {"MissionCanvas",
       "Objective",
       "GetObjItems",
       "objCount",
       {{"true_1", true}, {"true_2", true}, {"true_3", true}, {"false_1", false}, {"false_2", false}, {"false_3", false}},
       60,
       false},
  };
  return r;
}

// A counter with every target wired, each target starting opposite to where completion leaves it, and
// one object with the counter's tag.
std::string scene(const Row& row) {
  // Each target object takes its field's name as id, so completed() can look it up by that name.
  std::string fields, objects;
  for (auto& t : row.targets) {
    fields += fmt::format(R"(, "{}": "{}")", t.field, t.field);
    // Because every target starts the other way round, a match at the end can only come from the
    // completion and not from the scene itself.
    objects += fmt::format(R"(, {{"id": "{}", "active": {}}})", t.field, t.endsActive ? "false" : "true");
  }
  return fmt::format(R"({{"name": "s", "objects": [
    {{"id": "counter", "components": [{{"type": "Text"}}, {{"type": "{}"{}}}]}},
    {{"id": "item", "tag": "{}"}}{}]}})",
                     row.type, fields, row.tag, objects);
}

const std::string& shown(Harness& h) { return h.get<Text>("counter").text(); }

// Reads a static count through the registry, so that one loop can cover all the classes of the
// table. The field must be an int, because its address is cast without a type check.
int classWide(const char* type, const char* field) {
  return *static_cast<int*>(Registry::instance().find(type)->staticField(field)->address);
}

// True only when every target has reached its end state; false says just that at least one has
// not.
bool completed(Harness& h, const Row& row) {
  for (auto& t : row.targets)
    if (h.obj(t.field).activeSelf() != t.endsActive) return false;
  return true;
}

TEST(MissionCounters, EveryMemberCountsItsTakesAndCompletesWhenItsTagIsGone) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.type);
    Harness h(scene(row));
    // The counter's start in this frame sets the class-wide count to 0, so the frame must come
    // before the increments, which would otherwise be wiped.
    h.frames(1);
    EXPECT_EQ(shown(h), "0");
    // The count rises with the increment alone and brings completion no nearer.
    ASSERT_TRUE(callOperation(h.obj("counter"), row.type, row.increment, {}));
    ASSERT_TRUE(callOperation(h.obj("counter"), row.type, row.increment, {}));
    // The integer changes at once; the text follows with the next frame's evaluation.
    EXPECT_EQ(classWide(row.type, row.classField), 2);
    h.frames(1);
    EXPECT_EQ(shown(h), "2");
    // 100 frames outlast the 60-frame delays, so a one-second sequence begun by the increments
    // would have shown its effect by now.
    h.frames(100);
    EXPECT_FALSE(completed(h, row));

    // Removing the tagged object completes it without changing the number shown.
    h.obj("item").setActive(false);
    // The first evaluation without the item: counters without a delay switch their targets here,
    // the others begin their sequence.
    h.frames(1);
    if (row.delayFrames == 0) {
      EXPECT_TRUE(completed(h, row));
      EXPECT_TRUE(h.find("counter"));
      continue;
    }
    EXPECT_FALSE(completed(h, row));
    // With a delay of 60, one frame has begun the sequence, these 59 leave it unfinished, and the
    // next one ends it.
    h.frames(row.delayFrames - 1);  // the first sequence was begun one frame ago
    EXPECT_FALSE(completed(h, row));
    h.frames(1);
    EXPECT_TRUE(completed(h, row));
    EXPECT_EQ(h.find("counter") == nullptr, row.destroysSelf);
    EXPECT_EQ(classWide(row.type, row.classField), 2);
  }
}

// The scene does hold an object tagged Objective; only FoodMission's own tag, Food, is absent, and
// that is enough to complete.
TEST(MissionCounters, ALevelWithoutTaggedObjectsCompletesInItsFirstFrame) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "counter", "components": [{"type": "Text"}, {"type": "FoodMission", "ObjTrigger": "exit"}]},
    {"id": "exit", "active": false},
    {"id": "ammo", "tag": "Objective"}]})");
  h.frames(1);
  EXPECT_TRUE(h.obj("exit").active());
}

TEST(MissionCounters, CompletionIsReappliedInEveryFrameAndStopsWhileATaggedObjectIsBack) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "counter", "components": [{"type": "Text"},
      {"type": "AmmoMission", "ObjTrigger": "exit", "ObjTriggerA": "sign", "ObjTrigger1": "wall"}]},
    {"id": "exit", "active": false}, {"id": "sign", "active": false}, {"id": "wall"},
    {"id": "ammo", "tag": "Objective", "active": false}]})");
  // The ammo exists but is inactive, which counts as gone, so the first frame already completes.
  h.frames(1);
  ASSERT_FALSE(h.obj("wall").active());
  h.obj("wall").setActive(true);
  h.obj("exit").setActive(false);
  h.frames(1);
  EXPECT_FALSE(h.obj("wall").active());
  EXPECT_TRUE(h.obj("exit").active());

  // A tagged object active again: nothing is undone, and nothing is re-applied until it goes again.
  h.obj("ammo").setActive(true);
  // Only the wall is put back this time: it stays up, while the exit stays open from the earlier
  // completion.
  h.obj("wall").setActive(true);
  h.frames(10);
  EXPECT_TRUE(h.obj("wall").active());
  EXPECT_TRUE(h.obj("exit").active());
  h.obj("ammo").setActive(false);
  h.frames(1);
  EXPECT_FALSE(h.obj("wall").active());
}

// Instances a and b get one increment each and both show 2. BombMission and JerryMission both call
// their operation GetThoseBombs, yet three calls on e leave d at 0. The tagged bomb and objective
// keep the counters from completing.
TEST(MissionCounters, TheFourBombCountsAreSeparateAndTwoInstancesOfOneClassShareOne) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "a", "components": [{"type": "Text"}, {"type": "DefuseBombMission"}]},
    {"id": "b", "components": [{"type": "Text"}, {"type": "DefuseBombMission"}]},
    {"id": "c", "components": [{"type": "Text"}, {"type": "DefuseBombMission2"}]},
    {"id": "d", "components": [{"type": "Text"}, {"type": "BombMission"}]},
    {"id": "e", "components": [{"type": "Text"}, {"type": "JerryMission"}]},
    {"id": "bomb", "tag": "Bomb"}, {"id": "objective", "tag": "Objective"}]})");
  h.frames(1);
  callOperation(h.obj("a"), "DefuseBombMission", "SaveCivilian", {});
  callOperation(h.obj("b"), "DefuseBombMission", "SaveCivilian", {});
  callOperation(h.obj("c"), "DefuseBombMission2", "SaveCivilian", {});
  callOperation(h.obj("e"), "JerryMission", "GetThoseBombs", {});
  callOperation(h.obj("e"), "JerryMission", "GetThoseBombs", {});
  callOperation(h.obj("e"), "JerryMission", "GetThoseBombs", {});
  h.frames(1);
  EXPECT_EQ(h.get<Text>("a").text(), "2");
  EXPECT_EQ(h.get<Text>("b").text(), "2");
  EXPECT_EQ(h.get<Text>("c").text(), "1");
  EXPECT_EQ(h.get<Text>("d").text(), "0");
  EXPECT_EQ(h.get<Text>("e").text(), "3");
  EXPECT_EQ(DefuseBombMission::classCount, 2);
  EXPECT_EQ(BombMission::classCount, 0);
}

TEST(MissionCounters, AStartWipesEarlierIncrementsAndAReloadShowsZero) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "counter", "components": [{"type": "Text"}, {"type": "FoodMission"}]},
    {"id": "late", "active": false, "components": [{"type": "Text"}, {"type": "FoodMission"}]},
    {"id": "food", "tag": "Food"}]})");
  // Increments that arrive before the counter's first frame (left over from an earlier level).
  callOperation(h.obj("counter"), "FoodMission", "SaveCivilian", {});
  callOperation(h.obj("counter"), "FoodMission", "SaveCivilian", {});
  // The calls above did raise the integer, but the counter's start in this frame sets it to 0
  // before anything is shown.
  h.frames(1);
  EXPECT_EQ(shown(h), "0");
  callOperation(h.obj("counter"), "FoodMission", "SaveCivilian", {});
  h.frames(1);
  EXPECT_EQ(shown(h), "1");
  // A second counter of the class starting later resets the one integer both show.
  h.obj("late").setActive(true);
  // The first counter's 1 is lost as well, since both texts read the same integer.
  h.frames(1);
  EXPECT_EQ(shown(h), "0");
  EXPECT_EQ(h.get<Text>("late").text(), "0");
}

// Here the text object starts inactive, unlike in the table, so that the test can see the sequence
// show it before hiding it. No object is tagged Fuse, so the sequence begins in frame 0.
TEST(MissionCounters, FuseMissionShowsItsTextForThreeSecondsThenHidesItForGood) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "counter", "components": [{"type": "Text"},
      {"type": "FuseMission", "textObj": "done", "Obj1": "fuses", "Obj2": "next"}]},
    {"id": "done", "active": false}, {"id": "fuses"}, {"id": "next", "active": false}]})");
  h.frames(1);
  EXPECT_TRUE(h.obj("done").active());
  h.frames(179);
  EXPECT_TRUE(h.obj("done").active());
  EXPECT_TRUE(h.find("counter"));
  h.frames(1);  // frame 180: the first FusesCollected ends
  EXPECT_FALSE(h.obj("done").active());
  EXPECT_FALSE(h.obj("fuses").active());
  EXPECT_TRUE(h.obj("next").active());
  EXPECT_FALSE(h.find("counter"));
  // Runs through frame 480. A sequence begun as late as frame 179 would have ended by frame 359;
  // with the counter gone, none shows the text again.
  h.frames(300);
  EXPECT_FALSE(h.obj("done").active());
}

// Only the first target of each kind is wired; completion works with the other four left empty.
TEST(MissionCounters, MissionCanvasNeverRemovesItselfAndBringsBackWhatIsHidden) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "counter", "components": [{"type": "Text"}, {"type": "MissionCanvas", "true_1": "t1", "false_1": "f1"}]},
    {"id": "t1", "active": false}, {"id": "f1"}]})");
  h.frames(60);
  EXPECT_FALSE(h.obj("t1").active());
  h.frames(1);  // frame 60: the sequence begun in the first frame
  ASSERT_TRUE(h.obj("t1").active());
  ASSERT_FALSE(h.obj("f1").active());
  // One sequence is begun in every frame, so from now on one ends in every frame and re-applies.
  h.obj("t1").setActive(false);
  h.obj("f1").setActive(true);
  // Frame 61 ends the sequence begun in frame 1, which sets both targets again.
  h.frames(1);
  EXPECT_TRUE(h.obj("t1").active());
  EXPECT_FALSE(h.obj("f1").active());
  h.frames(600);
  EXPECT_TRUE(h.find("counter"));
}

// The number shown comes from the evaluation, which runs in every frame even at time scale 0. The
// sequence's delay is measured on the game clock, which stands still meanwhile.
TEST(MissionCounters, PausedTheEvaluationRunsButTheSequencesWait) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "counter", "components": [{"type": "Text"}, {"type": "BombMission", "Obj1": "exit"}]},
    {"id": "exit", "active": false}]})");
  h.world().setTimeScale(0);
  // Far more frames than the 60 a sequence takes in play, so a delay counted in frames instead of
  // clock time would have ended here.
  h.frames(200);
  callOperation(h.obj("counter"), "BombMission", "GetThoseBombs", {});
  h.frames(1);
  EXPECT_EQ(shown(h), "1");
  EXPECT_FALSE(h.obj("exit").active());
  h.world().setTimeScale(1);
  h.frames(60);  // paused frames add no clock: the first sequence ends one second of play later
  EXPECT_FALSE(h.obj("exit").active());
  // The 61st running frame, the same one that ends a one-second sequence in a run without a pause.
  h.frames(1);
  EXPECT_TRUE(h.obj("exit").active());
  EXPECT_FALSE(h.find("counter"));
}

// completedAtFrame is a frame number counted from 0. For AmmoCollect it is 1 + 60 + 1 = 62, since
// AmmoMission adds no delay. For FuseCollect it is 1 + 6 + 1 = 8, plus FuseMission's 180, so 188.
struct Timeline {
  const char* pickup;
  const char* soundField;
  const char* tag;
  const char* counter;
  const char* targetField;
  const char* increment;
  int completedAtFrame;  // take in frame 1, + removal delay, + one frame to see it gone, + counter delay
};

// Removal delay plus the counter's own delay, at 60 frames a second.
const Timeline kTimelines[] = {
    {"AmmoCollect", "ammoSound", "Objective", "AmmoMission", "ObjTrigger", "SaveCivilian", 62},
    {"BriefcaseCollect", "briefcaseSound", "Objective", "BriefcaseMission", "ObjTrigger", "SaveCivilian", 8},
    {"BombDefuse", "bombSound", "Bomb", "DefuseBombMission", "ObjTrigger", "SaveCivilian", 5},
    {"PageCollect", "PageSound", "Page", "PageMission", "ObjTrigger", "PagePickup", 8},
    {"SaveCivilian", "saveSound", "Objective", "CivilianSaveMission", "ObjTrigger", "SaveCivilian", 182},
    {"FuseCollect", "fuseSound", "Fuse", "FuseMission", "Obj2", "GetThoseFuses", 8 + 180},
    {"TeddyCollect", "teddySound", "Objective", "BombMission", "Obj1", "GetThoseBombs", 8 + 60},
    {"MissionCollect", "ammoSound", "Objective", "MissionCanvas", "true_1", "GetObjItems", 8 + 60},
};

// The pickup's onDie hook raises the count at the take, while completion has to wait until the
// tagged object is really removed, so the two are checked at different frames.
TEST(MissionCounters, WithAPickupTheCountRisesAtTheTakeAndCompletionFollowsBothDelays) {
  for (const Timeline& t : kTimelines) {
    SCOPED_TRACE(t.pickup);
    Harness h(fmt::format(R"({{"name": "s", "objects": [
      {{"id": "counter", "components": [{{"type": "Text"}}, {{"type": "{counter}", "{field}": "exit"}}]}},
      {{"id": "exit", "active": false}},
      {{"id": "item", "tag": "{tag}", "collider": {{"box": [2, 2, 2], "trigger": true}},
        "components": [{{"type": "Animator"}}, {{"type": "{pickup}", "{sound}": "s.wav",
          "onDie": [{{"target": "counter", "call": "{counter}.{inc}"}}]}}]}},
      {{"id": "player", "tag": "Player", "body": "kinematic", "collider": {{"sphere": 0.5}}}}]}})",
                          fmt::arg("counter", t.counter), fmt::arg("field", t.targetField), fmt::arg("tag", t.tag),
                          fmt::arg("pickup", t.pickup), fmt::arg("sound", t.soundField), fmt::arg("inc", t.increment)));
    // Neither the item nor the player is given a position, so the player's sphere overlaps the
    // trigger box from the start and no movement is needed for the take.
    h.hold("Use");
    h.frames(3);
    // Frames 0 to 2 have run, enough for the take in frame 1 to raise the count and for an
    // evaluation to show it. Even the shortest timeline, 5, is not complete yet.
    EXPECT_EQ(shown(h), "1");
    // Runs through frame completedAtFrame - 1; for BombDefuse these are 2 frames, up to frame 4,
    // and the single frame after them must open the exit.
    h.frames(t.completedAtFrame - 3);
    EXPECT_FALSE(h.obj("exit").active());
    h.frames(1);
    EXPECT_TRUE(h.obj("exit").active());
  }
}

}  // namespace
}  // namespace mk
