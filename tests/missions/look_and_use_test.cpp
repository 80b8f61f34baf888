// Look-and-use objectives: the ray's tag and reach, blocking, one take per frame, the shared icon.
#include "missions/look_and_use.h"
#include "missions/mission_counters.h"
#include "tests/missions/missions_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace mk {
namespace {

using testing::Harness;
using testing::TraceLog;


// Checks components that look along a ray from the view, show a hand icon while it meets an object
// of their tag within five units, and take that object while "Use" is held. The scene puts one box
// straight ahead; a take plays a sound and calls the onDie hook, which raises MissionCanvas's
// class-wide count, so that count tells how many objects were taken. FuseRaycast names its sound
// field differently, so the scene builder asks for the name by type.
const char* soundField(std::string_view type) { return type == "FuseRaycast" ? "fuseSound" : "objSound"; }

// The view at eye height looks along +z at one box whose near face is `distance` away.
std::string scene(std::string_view type, std::string_view tag, float distance, std::string_view extra = "") {
  // The box is 1 unit deep and centred at z, so half a unit is added: distance 3 puts the centre
  // at 3.5 and the near face at 3. The extra text goes right behind the last object and must begin
  // with a comma.
  return fmt::format(R"({{"name": "s", "objects": [
    {{"id": "counter", "components": [{{"type": "Text"}}, {{"type": "MissionCanvas"}}]}},
    {{"id": "view", "position": [0, 1, 0], "components": [{{"type": "{type}", "{sound}": "take.wav",
      "handIconObject": "hand", "onDie": [{{"target": "counter", "call": "MissionCanvas.GetObjItems"}}]}}]}},
    {{"id": "hand", "active": false}},
    {{"id": "thing", "tag": "{tag}", "position": [0, 1, {z}], "collider": {{"box": [1, 1, 1]}},
      "children": [{{"id": "part"}}]}}{extra}]}})",
                     fmt::arg("type", type), fmt::arg("sound", soundField(type)), fmt::arg("tag", tag),
                     fmt::arg("z", distance + 0.5f), fmt::arg("extra", extra));
}

struct Case {
  const char* type;
  const char* tag;
  bool taken;
};

// MissionRaycast and ObjectiveScript share the tag Objective. The last two rows cover the tag
// Untagged and a tag that differs only in case.
const Case kCases[] = {
    {"FuseRaycast", "Fuse", true},      {"FuseRaycast", "Objective", false},     {"MissionRaycast", "Objective", true},
    {"MissionRaycast", "Fuse", false},  {"ObjectiveScript", "Objective", true},  {"ObjectiveScript", "Fuse", false},
    {"FuseRaycast", "Untagged", false}, {"ObjectiveScript", "objective", false},
};

TEST(LookAndUse, EachClassShowsTheIconForAndTakesOnlyItsOwnTag) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("{} looking at {}", c.type, c.tag));
    Harness h(scene(c.type, c.tag, 3));
    h.frames(1);
    EXPECT_EQ(h.obj("hand").active(), c.taken);
    EXPECT_TRUE(h.find("thing"));  // "Use" not held
    h.hold("Use");
    h.frames(1);
    // Off in both cases: a take hides the icon in the same frame, and a wrong tag never showed it.
    EXPECT_FALSE(h.obj("hand").active());
    EXPECT_EQ(h.find("thing") == nullptr, c.taken);
    EXPECT_EQ(h.find("part") == nullptr, c.taken);  // with everything beneath it
    // The count belongs to the class, not to the scene; the counter's start in the first frame
    // sets it to 0, so the cases do not add up.
    EXPECT_EQ(MissionCanvas::classCount, c.taken ? 1 : 0);
    EXPECT_EQ(h.rec().sounds["take.wav"], c.taken ? 1 : 0);
  }
}

// Reach is measured to the near face: at 4.9 the box's centre is already 5.4 away and the box is
// still seen.
TEST(LookAndUse, ReachesFiveUnits) {
  for (auto [distance, seen] : {std::pair{4.9f, true}, std::pair{5.1f, false}}) {
    Harness h(scene("MissionRaycast", "Objective", distance));
    h.frames(1);
    EXPECT_EQ(h.obj("hand").active(), seen) << distance;
  }
}

TEST(LookAndUse, AnythingInFrontBlocksTheTakeAndHidesTheIcon) {
  // The wall's near face is at 1.9 and the fuse's at 4, so both are within reach and only their
  // order along the ray decides.
  Harness h(scene("FuseRaycast", "Fuse", 4, R"(, {"id": "wall", "position": [0, 1, 2], "collider": {"box": [3, 3, 0.2]}})"));
  h.hold("Use");
  h.frames(10);
  EXPECT_FALSE(h.obj("hand").active());
  EXPECT_TRUE(h.find("thing"));
  h.obj("wall").setActive(false);
  // "Use" is still held, so the first frame with a clear ray takes the fuse.
  h.frames(1);
  EXPECT_FALSE(h.find("thing"));
}

TEST(LookAndUse, HoldingUseWhileSweepingTakesOneObjectPerFrameWithItsOwnSoundAndHook) {
  // Two in a row straight ahead, one to the right.
  Harness h(scene("ObjectiveScript", "Objective", 2, R"(,
    {"id": "behind", "tag": "Objective", "position": [0, 1, 4], "collider": {"box": [1, 1, 1]}},
    {"id": "right", "tag": "Objective", "position": [3, 1, 0], "collider": {"box": [1, 1, 1]}})"));
  TraceLog trace(h);
  h.hold("Use");
  // A yaw of 90 degrees turns the view from +z to +x, where this box has its near face at 2.5.
  h.obj("view").setRotation(eulerDegrees({0, 90, 0}));  // looking at "right" first
  h.frames(1);
  EXPECT_FALSE(h.find("right"));
  h.obj("view").setRotation(eulerDegrees({0, 0, 0}));
  h.frames(1);
  EXPECT_FALSE(h.find("thing"));
  EXPECT_TRUE(h.find("behind"));  // at most one per frame: the nearest
  // The near face of "behind", at 3.5, was within reach all along; only the nearer box stood in
  // the way.
  h.frames(1);
  EXPECT_FALSE(h.find("behind"));
  EXPECT_EQ(MissionCanvas::classCount, 3);
  auto sounds = trace.events("sound");
  ASSERT_EQ(sounds.size(), 3u);
  for (auto& s : sounds) EXPECT_EQ(s["at"], (nlohmann::json{0, 1, 0}));  // at the view, not the object
}

TEST(LookAndUse, TwoComponentsSharingOneIconLeaveItToTheLaterOne) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "view", "components": [{"type": "FuseRaycast", "handIconObject": "hand"},
                                  {"type": "MissionRaycast", "handIconObject": "hand"}]},
    {"id": "hand", "active": false},
    {"id": "fuse", "tag": "Fuse", "position": [0, 0, 2], "collider": {"box": [1, 1, 1]}},
    {"id": "objective", "tag": "Objective", "position": [3, 0, 0], "collider": {"box": [1, 1, 1]}}]})");
  h.frames(1);
  EXPECT_FALSE(h.obj("hand").active());  // shown by FuseRaycast, hidden again by MissionRaycast
  // Now the ray meets the objective: FuseRaycast hides the icon and MissionRaycast, listed after
  // it, shows it again.
  h.obj("view").setRotation(eulerDegrees({0, 90, 0}));
  h.frames(1);
  EXPECT_TRUE(h.obj("hand").active());
}

}  // namespace
}  // namespace mk
