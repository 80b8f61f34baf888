// The use prompt and drawers: the interaction ray's reach, icons and acting by tag, the use-icon
// volume, the drawer's constant-speed slide and the animated drawer.
#include "interactables/doors.h"
#include "interactables/drawers.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;


json object(const std::string& id, const std::string& tag, Vec3 at, json components = json::array()) {
  return {
      {"id", id}, {"tag", tag}, {"position", {at.x, at.y, at.z}}, {"collider", {{"box", {1, 1, 0.2}}}}, {"components", components}};
}

// The player's view at (0, 1, 0) with the hand icon and the crosshair, plus the given objects.
std::string viewScene(json objects, bool handShown = false) {
  objects.push_back({{"id", "view"},
                     {"position", {0, 1, 0}},
                     {"components", {{{"type", "InteractionScript"}, {"handIconObject", "hand"}, {"Crosshair", "cross"}}}}});
  objects.push_back({{"id", "hand"}, {"active", handShown}});
  objects.push_back({{"id", "cross"}, {"active", !handShown}});
  return json{{"name", "view"}, {"objects", objects}}.dump();
}

void lookToward(Harness& h, float yawDegrees) { h.obj("view").setRotation(eulerDegrees({0, yawDegrees, 0})); }

struct Icons {
  bool hand, cross;
  bool operator==(const Icons&) const = default;
};
Icons icons(Harness& h) { return {h.obj("hand").active(), h.obj("cross").active()}; }
std::ostream& operator<<(std::ostream& os, const Icons& i) { return os << "hand " << i.hand << ", crosshair " << i.cross; }

struct RayCase {
  const char* name;
  const char* tag;
  float distance;  // to the front face of the thing looked at
  bool handBefore;
  Icons after;
};

TEST(InteractionRay, ShowsTheHandOnlyForUsableTagsWithinThreeUnits) {
  const Icons hand{true, false}, cross{false, true};
  const std::vector<RayCase> cases = {
      {"a door at 2.9", "Door", 2.9f, false, hand},
      {"a door at 3.1", "Door", 3.1f, true, cross},
      {"a sliding door", "DoorUp", 2, false, hand},
      {"a drawer", "Drawer", 2, false, hand},
      {"a radio", "Radio", 2, false, hand},
      {"an objective", "Objective", 2, false, hand},
      {"a wall keeps the hand", "Untagged", 1, true, hand},
      {"a wall keeps the crosshair", "Untagged", 1, false, cross},
      {"a tag differing in case keeps the crosshair", "door", 1, false, cross},
      {"a wall beyond reach brings the crosshair back", "Untagged", 3.1f, true, cross},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(viewScene(json::array({object("thing", c.tag, {0, 1, c.distance + 0.1f})}), c.handBefore));
    h.frames(1);
    EXPECT_EQ(icons(h), c.after);
  }
}

TEST(InteractionRay, LookingFromADoorToAWallKeepsTheHandAndIntoOpenSpaceDropsIt) {
  Harness h(viewScene({object("door", "Door", {0, 1, 2}), object("wall", "Untagged", {1, 1, 0})}));
  h.obj("wall").setRotation(eulerDegrees({0, 90, 0}));
  h.frames(1);
  EXPECT_EQ(icons(h), (Icons{true, false}));
  lookToward(h, 90);
  h.frames(1);
  EXPECT_EQ(icons(h), (Icons{true, false}));
  lookToward(h, -90);
  h.frames(1);
  EXPECT_EQ(icons(h), (Icons{false, true}));
}

// Around the view at 2 units: a door ahead, a sliding door right, a drawer behind, a radio left,
// an objective half-right, and a "Door"-tagged post with no door on it half-left.
std::string ringScene() {
  return viewScene({
      object("door", "Door", {0, 1, 2}, {{{"type", "DoorScript"}}}),
      object("gate", "DoorUp", {2, 1, 0}, {{{"type", "DoorUpScript"}}}),
      object("drawer", "Drawer", {0, 1, -2}, {{{"type", "Drawer"}}}),
      object("radio", "Radio", {-2, 1, 0},
             {{{"type", "AudioSource"}}, {{"type", "Radio"}, {"myFx", "radio"}, {"radioSound", "news.wav"}}}),
      object("goal", "Objective", {1.5f, 1, 1.5f}),
      object("post", "Door", {-1.5f, 1, 1.5f}),
  });
}

struct UseCase {
  const char* name;
  float yaw;
  bool door, gate, drawer;
  int radioPlays;
};

TEST(InteractionRay, APressOfUseActsOnWhatItHitsByTag) {
  const std::vector<UseCase> cases = {
      {"door", 0, true, false, false, 0},
      {"sliding door", 90, false, true, false, 0},
      {"drawer", 180, false, false, true, 0},
      {"radio", -90, false, false, false, 1},
      {"objective: nothing here", 45, false, false, false, 0},
      {"a Door tag without a door on it", -45, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(ringScene());
    lookToward(h, c.yaw);
    h.frames(1);
    EXPECT_EQ(icons(h), (Icons{true, false}));
    h.press("Use");
    h.frames(1);
    EXPECT_EQ(h.get<DoorScript>("door").open, c.door);
    EXPECT_EQ(h.get<DoorUpScript>("gate").open, c.gate);
    EXPECT_EQ(h.get<Drawer>("drawer").isOpen, c.drawer);
    EXPECT_EQ(h.rec().sounds["news.wav"], c.radioPlays);
  }
}

TEST(InteractionRay, HoldingUseTogglesOnceAndEachNewPressAgain) {
  Harness h(ringScene());
  lookToward(h, 180);
  h.frames(1);
  h.hold("Use");
  h.frames(30);
  EXPECT_TRUE(h.get<Drawer>("drawer").isOpen);
  h.release("Use");
  h.frames(1);
  h.press("Use");
  h.frames(1);
  EXPECT_FALSE(h.get<Drawer>("drawer").isOpen);
  // Nothing acts without a hit in reach, even on a press.
  lookToward(h, 135);
  h.press("Use");
  h.frames(1);
  EXPECT_FALSE(h.get<Drawer>("drawer").isOpen);
  EXPECT_EQ(icons(h), (Icons{false, true}));
}

// ---- the use-icon volume ----

TEST(ShowUseIcon, ShowsTheIconWhileThePlayerIsInsideAndIgnoresOthers) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "volume", "collider": {"box": [2, 2, 2], "trigger": true}, "components": [{"type": "ShowUseIcon", "handIconObject": "hand"}]},
    {"id": "hand"},
    {"id": "player", "tag": "Player", "position": [10, 0, 0], "collider": {"sphere": 0.5}},
    {"id": "enemy", "tag": "Flesh", "position": [20, 0, 0], "collider": {"sphere": 0.5}}]})");
  auto& v = h.get<ShowUseIcon>("volume");
  h.frames(1);
  EXPECT_FALSE(h.obj("hand").active());  // hidden before the first frame
  v.onTriggerEnter(*h.obj("enemy").collider());
  EXPECT_FALSE(h.obj("hand").active());
  v.onTriggerEnter(*h.obj("player").collider());
  EXPECT_TRUE(h.obj("hand").active());
  v.onTriggerLeave(*h.obj("enemy").collider());
  EXPECT_TRUE(h.obj("hand").active());
  v.onTriggerLeave(*h.obj("player").collider());
  EXPECT_FALSE(h.obj("hand").active());
}

// ---- drawers ----

std::string drawerScene(json drawer, Vec3 rotation = {0, 0, 0}) {
  drawer["type"] = "Drawer";
  return json{{"name", "drawers"},
              {"objects",
               {{{"id", "cabinet"},
                 {"position", {1, 1, 1}},
                 {"children",
                  {{{"id", "drawer"},
                    {"tag", "Drawer"},
                    {"position", {0, 0, 1}},
                    {"rotation", {rotation.x, rotation.y, rotation.z}},
                    {"components", {drawer}}}}}}}}}
      .dump();
}

// Runs the drawer's physics step by hand, n times.
void steps(Drawer& d, int n) {
  for (int i = 0; i < n; ++i) d.onPhysicsStep();
}

TEST(Drawer, OpensInPointEightSecondsAtHalfAUnitASecondAndStopsExactly) {
  Harness h(drawerScene({{"openSpeed", 0.5}, {"openDistance", 0.4}}));
  h.frames(1);  // no physics step is due in the first frame
  auto& d = h.get<Drawer>("drawer");
  SceneObject& o = h.obj("drawer");
  EXPECT_EQ(d.positionClosed, (Vec3{1, 1, 2}));
  EXPECT_NEAR(glm::distance(d.positionOpen, Vec3{1, 1, 1.6f}), 0, 1e-6f);  // behind, against its forward axis
  d.openDrawer();
  steps(d, 20);  // 0.4 s: halfway
  EXPECT_NEAR(o.position().z, 1.8f, 1e-5f);
  steps(d, 19);  // 0.78 s: one step short
  EXPECT_NEAR(glm::distance(o.position(), d.positionOpen), 0.01f, 1e-5f);
  steps(d, 1);  // 0.8 s
  EXPECT_NEAR(glm::distance(o.position(), d.positionOpen), 0, 1e-5f);
  steps(d, 5);
  EXPECT_EQ(o.position(), d.positionOpen);  // exactly, and no further
  d.closeDrawer();
  steps(d, 50);
  EXPECT_EQ(o.position(), d.positionClosed);
}

TEST(Drawer, StartsOpenWhereItStandsAndClosesAlongItsForwardAxis) {
  Harness h(drawerScene({{"isOpen", true}, {"openSpeed", 1}, {"openDistance", 0.3}}, {0, 90, 0}));
  h.frames(1);
  auto& d = h.get<Drawer>("drawer");
  SceneObject& o = h.obj("drawer");
  EXPECT_EQ(d.positionOpen, (Vec3{1, 1, 2}));
  EXPECT_NEAR(glm::distance(d.positionClosed, Vec3{1.3f, 1, 2}), 0, 1e-6f);
  steps(d, 10);
  EXPECT_EQ(o.position(), d.positionOpen);  // open and there: nothing moves
  d.changeState();
  steps(d, 5);  // 0.1 s at 1 unit a second
  EXPECT_NEAR(o.position().x, 1.1f, 1e-5f);
  d.changeState();  // reversed in mid-slide, from where it is
  steps(d, 2);
  EXPECT_NEAR(o.position().x, 1.06f, 1e-5f);
  steps(d, 50);
  EXPECT_EQ(o.position(), d.positionOpen);
}

TEST(Drawer, SlidesInTheWorldsPhysicsStepsAndStandsStillWhenTimeIsFrozen) {
  Harness h(drawerScene({{"openSpeed", 0.5}, {"openDistance", 0.4}}));
  h.frames(1);
  auto& d = h.get<Drawer>("drawer");
  d.openDrawer();
  h.runUntil(0.78);  // 47 frames: 39 steps of 0.02 s since the call
  EXPECT_NEAR(glm::distance(h.obj("drawer").position(), d.positionOpen), 0.01f, 1e-5f);
  h.runUntil(0.85);
  EXPECT_EQ(h.obj("drawer").position(), d.positionOpen);
  d.closeDrawer();
  h.world().setTimeScale(0);
  h.frames(120);
  EXPECT_EQ(h.obj("drawer").position(), d.positionOpen);
}

// Within the rest distance of its end a drawer is not moved at all; a slide that ends on the rest
// distance by float rounding still reaches the end exactly.
TEST(Drawer, WithinTheRestDistanceOfItsEndItIsNotMoved) {
  struct Case {
    const char* what;
    float openDistance;
    bool open;   // heading for the open position, or staying closed
    Vec3 nudge;  // moved off its closed position after the first frame
    int steps;
    bool reachesOpen;  // ends exactly on the open position; otherwise stays where it was put
  };
  const Case cases[] = {
      {"open 0.4 at 0.5 a second", 0.4f, true, {0, 0, 0}, 45, true},
      {"open only 0.008 away", 0.008f, true, {0, 0, 0}, 10, false},
      {"closed, nudged 0.006 off", 0.4f, false, {0, 0.006f, 0}, 10, false},
  };
  for (const Case& c : cases) {
    Harness h(drawerScene({{"openSpeed", 0.5}, {"openDistance", c.openDistance}}));
    h.frames(1);
    auto& d = h.get<Drawer>("drawer");
    SceneObject& o = h.obj("drawer");
    o.setPosition(o.position() + c.nudge);
    const Vec3 start = o.position();
    if (c.open) d.openDrawer();
    steps(d, c.steps);
    EXPECT_EQ(o.position(), c.reachesOpen ? d.positionOpen : start) << c.what;
  }
}

TEST(DrawerScript, TogglesPlaysItsSoundAndHandsTheStateToTheAnimator) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "chest", "components": [{"type": "Animator"}, {"type": "AudioSource"},
      {"type": "DrawerScript", "myFx": "chest", "doorSound": "creak.wav"}]},
    {"id": "bare", "components": [{"type": "DrawerScript", "open": true}]}]})");
  h.frames(1);
  auto& a = h.get<Animator>("chest");
  EXPECT_FALSE(a.getBool("isOpen"));
  h.get<DrawerScript>("chest").ChangeDrawerState();
  EXPECT_EQ(h.rec().sounds["creak.wav"], 1);
  h.frames(1);
  EXPECT_TRUE(a.getBool("isOpen"));
  h.get<DrawerScript>("chest").ChangeDrawerState();
  h.frames(1);
  EXPECT_FALSE(a.getBool("isOpen"));
  // Without an animator or a source it still toggles.
  h.get<DrawerScript>("bare").ChangeDrawerState();
  h.frames(1);
  EXPECT_FALSE(h.get<DrawerScript>("bare").open);
}

}  // namespace
}  // namespace mk
