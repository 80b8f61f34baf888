// The physics world: trigger reports per step, ray casts, bodies.
#include "host/physics/bullet_shapes.h"
#include "platform/declare.h"
#include "tests/support/harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace mk {
namespace {

using testing::Harness;
using Lines = std::vector<std::string>;

// Writes each trigger callback as a word and the other object's id. The owner's own id is left
// out, so a test has to read the log of each side separately.
class TriggerLog final : public Component {
 public:
  Lines seen;
  void onTriggerEnter(Collider& o) override { seen.push_back("enter " + o.object().id()); }
  void onTriggerStay(Collider& o) override { seen.push_back("stay " + o.object().id()); }
  void onTriggerLeave(Collider& o) override { seen.push_back("leave " + o.object().id()); }
  // There are no fields to declare, so a scene names this component by its type alone.
  static void declare(Declare<TriggerLog>& d) { (void)d; }
};

// The constructor runs when the static object below is initialised, before any test body. A scene
// can therefore name "TriggerLog" as a component type beside the host's own classes.
struct Register {
  Register() {
    registerAllClasses();
    Registry::instance().add<TriggerLog>("TriggerLog");
  }
} registered;

// Steps the scene's physics world directly and writes its reports as "enter zone player" lines.
std::vector<std::string> step(Harness& h) {
  // A fresh list for each call, so the lines returned belong to this one step and a test can
  // compare them whole.
  std::vector<TriggerReport> reports;
  // This goes straight to the physics world instead of through a frame. The reports come back as
  // data, and exactly one fixed step passes per call.
  h.world().physics().step(static_cast<float>(World::kFixedStep), reports);
  std::vector<std::string> out;
  for (auto& r : reports) {
    // Whatever is neither Enter nor Stay is written as "leave", so a further kind of report would
    // need its own branch here.
    const char* kind = r.kind == TriggerReport::Kind::Enter ? "enter" : r.kind == TriggerReport::Kind::Stay ? "stay" : "leave";
    out.push_back(std::string(kind) + " " + r.trigger->object().id() + " " + r.other->object().id());
  }
  // The lines keep the order of the reports. Most tests compare that order too, so sorting here
  // would hide a change in it.
  return out;
}

// A trigger volume at the origin, a walking capsule outside it, and a crate and a wall of the level.
constexpr const char* kZone = R"({"name": "s", "objects": [
  {"id": "zone", "collider": {"box": [2, 2, 2], "trigger": true}},
  {"id": "player", "position": [-5, 0, 0], "body": "kinematic", "collider": {"capsule": {"radius": 0.5, "height": 2}}},
  {"id": "crate", "position": [0.5, 0, 0], "collider": {"box": [1, 1, 1]}},
  {"id": "marker", "position": [0, 0.5, 0], "collider": {"sphere": 0.2, "trigger": true}}]})";

// Each touching step gives one stay, with an enter ahead of it on the first, and the step that
// ends the touch gives a leave and no stay. The zone spans -1 to 1 and the capsule's radius is
// 0.5, so at x = -1.2 its side reaches -0.7.
TEST(Triggers, WalkingInReportsEnterThenStayThenStaysAndLeaves) {
  Harness h(kZone);
  SceneObject& player = h.obj("player");
  EXPECT_EQ(step(h), Lines{});
  player.setPosition({-1.2f, 0, 0});  // the capsule's side just reaches into the zone
  EXPECT_EQ(step(h), (Lines{"enter zone player", "stay zone player"}));
  player.setPosition({-0.8f, 0, 0});
  EXPECT_EQ(step(h), Lines{"stay zone player"});
  EXPECT_EQ(step(h), Lines{"stay zone player"});
  // Beside an edge: the bounding boxes still overlap, the shapes no longer touch.
  player.setPosition({1.4f, 0, 1.4f});
  // At 1.4 the capsule's bounding box starts at 0.9, still inside the zone's 1. The distance to
  // the edge at (1, 1) is 0.4 times the root of 2, about 0.57, which is more than the radius of
  // 0.5.
  EXPECT_EQ(step(h), Lines{"leave zone player"});
  EXPECT_EQ(step(h), Lines{});
  player.setPosition({1.3f, 0, 1.3f});  // 0.42 from the edge: touching again
  EXPECT_EQ(step(h), (Lines{"enter zone player", "stay zone player"}));
}

TEST(Triggers, TwoStaticCollidersNeverReport) {
  // The zone holds the static crate and the static marker trigger: neither pair has a body.
  Harness h(kZone);
  // Several steps, because a wrong report might come only once the pair has been seen before. The
  // player, which does have a body, stays at x = -5 out of reach.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(step(h), Lines{});
}

// The sphere's surface is 9.5 units from the room's walls, so a volume must count as solid and not
// as a shell. Both colliders are triggers, yet the pair is reported once, with the collider listed
// first in the scene as the trigger.
TEST(Triggers, ABodyDeepInsideAVolumeAndTwoTriggersReportOncePerStep) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "room", "collider": {"box": [20, 20, 20], "trigger": true}},
    {"id": "player", "body": "kinematic", "collider": {"sphere": 0.5, "trigger": true}}]})");
  EXPECT_EQ(step(h), (Lines{"enter room player", "stay room player"}));
  EXPECT_EQ(step(h), Lines{"stay room player"});
}

// Whether Bullet's own contact test finds the two colliders touching, asked of a world of its own.
bool bulletTouches(const Collider& a, const Collider& b) {
  btDefaultCollisionConfiguration config;
  // The dispatcher and the world keep pointers to what they are given. The order of declaration
  // matters: locals are destroyed in reverse, so the world goes first and the configuration last.
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  // The collision objects below hold plain pointers to these shapes, so the shapes are declared
  // first and outlive them.
  const auto sa = makeShape(shapeKey(a)), sb = makeShape(shapeKey(b));
  btCollisionObject oa, ob;
  oa.setCollisionShape(sa.get());
  ob.setCollisionShape(sb.get());
  oa.setWorldTransform(transformOf(poseOf(a)));
  ob.setWorldTransform(transformOf(poseOf(b)));
  struct Touch final : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override {
      // Bullet can also hand over points of shapes that are close but still apart, with a positive
      // distance. Only zero or a negative distance, meaning contact or overlap, counts as
      // touching.
      if (cp.getDistance() <= 0) touching = true;
      return 0;
    }
  } t;
  // The pair is tested directly, so neither object has to be added to the world and no step is
  // needed.
  world.contactPairTest(&oa, &ob, t);
  return t.touching;
}

TEST(Triggers, AWalkerCrossingAVolumeTouchesItExactlyWhereBulletsContactTestSaysSo) {
  // A turned volume, and walkers of each shape (a box turned too) on a line through it, from its
  // middle out past its edge in small steps: deep inside, near the rounded edge and outside.
  const std::vector<std::pair<const char*, const char*>> walkers = {
      {"capsule", R"("collider": {"capsule": {"radius": 0.4, "height": 1.8}})"},
      {"sphere", R"("collider": {"sphere": 0.3, "trigger": true})"},
      {"box", R"("rotation": [10, 35, 0], "collider": {"box": [0.6, 1.2, 0.6]})"},
      {"small box", R"("collider": {"box": [0.05, 0.05, 0.05], "center": [0.02, 0, 0]})"},
  };
  for (const auto& [name, walker] : walkers) {
    SCOPED_TRACE(name);
    // Doubled braces come out of fmt as single ones, and the lone pair takes the walker's text.
    // That text is an argument and not part of the format, so its own braces are written once.
    Harness h(fmt::format(R"({{"name": "s", "objects": [
      {{"id": "zone", "rotation": [0, 20, 5], "collider": {{"box": [3, 2.5, 2], "trigger": true}}}},
      {{"id": "player", "body": "kinematic", {}}}]}})",
                          walker));
    SceneObject& player = h.obj("player");
    int touched = 0, apart = 0;
    // The 161 positions run from x = 0 to 2.8 and z = 0 to 0.64. The zone's half width is 1.5
    // before it is turned, so the line ends well outside it.
    for (int i = 0; i <= 160; ++i) {
      const Vec3 at{i * 0.0175f, 0.1f, i * 0.004f};
      SCOPED_TRACE(fmt::format("at x {}", at.x));
      player.setPosition(at);
      const Lines seen = step(h);
      // Stay is looked for and not enter, since enter comes only on the first touching step while
      // stay comes on each.
      const bool staying = std::find(seen.begin(), seen.end(), "stay zone player") != seen.end();
      // Asked after the step, which leaves a kinematic walker where it was put, so both answers
      // are about the same poses.
      const bool expected = bulletTouches(*h.obj("zone").collider(), *player.collider());
      EXPECT_EQ(staying, expected);
      (expected ? touched : apart)++;
    }
    // Without these two counts the comparison could pass on a path that lies wholly inside or
    // wholly outside the volume.
    EXPECT_GT(touched, 20);
    EXPECT_GT(apart, 20);
  }
}

// The order follows the scene's list and not the ids: b comes before a. Pairs go by trigger first
// and then by the other collider, and a new pair's enter and stay stand together. The two spheres
// overlap as well, but neither is a trigger, so they give no line.
TEST(Triggers, PairsAreReportedInTheOrderOfTheirColliders) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "b", "position": [0, 0, 0], "collider": {"box": [2, 2, 2], "trigger": true}},
    {"id": "p1", "body": "kinematic", "collider": {"sphere": 0.5}},
    {"id": "a", "position": [0.5, 0, 0], "collider": {"box": [2, 2, 2], "trigger": true}},
    {"id": "p2", "body": "kinematic", "collider": {"sphere": 0.5}}]})");
  const Lines first{"enter b p1", "stay b p1", "enter b p2", "stay b p2", "enter a p1", "stay a p1", "enter a p2", "stay a p2"};
  EXPECT_EQ(step(h), first);
  EXPECT_EQ(step(h), (Lines{"stay b p1", "stay b p2", "stay a p1", "stay a p2"}));
}

// Each way of leaving the physics world drops the pair without a leave report.
struct Departure {
  const char* name;
  // Both functions get the harness afresh, because each case builds its own scene and a captured
  // object would belong to another one.
  std::function<void(Harness&)> leave, back;  // `back` empty when there is no way back
};

// These departures differ from walking out, which does give a leave. Here a collider or the pair
// itself drops out of the physics world's care, and the pair is forgotten without a word.
TEST(Triggers, DisabledDeactivatedIgnoredOrRemovedCollidersLeaveWithoutReport) {
  const std::vector<Departure> cases = {
      {"player's collider disabled", [](Harness& h) { h.obj("player").collider()->setEnabled(false); },
       [](Harness& h) { h.obj("player").collider()->setEnabled(true); }},
      {"zone's collider disabled", [](Harness& h) { h.obj("zone").collider()->setEnabled(false); },
       [](Harness& h) { h.obj("zone").collider()->setEnabled(true); }},
      {"player deactivated", [](Harness& h) { h.obj("player").setActive(false); },
       [](Harness& h) { h.obj("player").setActive(true); }},
      {"zone deactivated", [](Harness& h) { h.obj("zone").setActive(false); }, [](Harness& h) { h.obj("zone").setActive(true); }},
      {"pair ignored", [](Harness& h) { h.world().ignoreCollision(*h.obj("zone").collider(), *h.obj("player").collider()); },
       [](Harness& h) { h.world().ignoreCollision(*h.obj("zone").collider(), *h.obj("player").collider(), false); }},
      {"player's collider removed", [](Harness& h) { h.world().physics().remove(*h.obj("player").collider()); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(kZone);
    h.obj("player").setPosition({-1, 0, 0});
    EXPECT_EQ(step(h), (Lines{"enter zone player", "stay zone player"}));
    c.leave(h);
    EXPECT_EQ(step(h), Lines{});
    // A second quiet step catches a leave that is merely late.
    EXPECT_EQ(step(h), Lines{});
    // A removed collider has no way back in this table, so calling the empty function is skipped;
    // it would throw.
    if (!c.back) continue;
    c.back(h);  // back in the world, the pair is a new one
    // An enter is expected again, and not just a stay, which shows that nothing of the old pair
    // was kept.
    EXPECT_EQ(step(h), (Lines{"enter zone player", "stay zone player"}));
  }
}

TEST(Triggers, AnIgnoredPairNeverReportsWhileOthersDo) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "zone", "collider": {"box": [2, 2, 2], "trigger": true}},
    {"id": "player", "body": "kinematic", "collider": {"sphere": 0.5}},
    {"id": "enemy", "body": "kinematic", "collider": {"sphere": 0.5}}]})");
  // The player is named first here and the zone first in the cases above: the order of the two
  // arguments does not matter. The pair is ignored before the first step, so it never gets as far
  // as an enter.
  h.world().ignoreCollision(*h.obj("player").collider(), *h.obj("zone").collider());
  EXPECT_EQ(step(h), (Lines{"enter zone enemy", "stay zone enemy"}));
  // The player moves but stays inside the zone, to show that a move does not bring the ignored
  // pair back.
  h.obj("player").setPosition({0.2f, 0, 0});
  EXPECT_EQ(step(h), Lines{"stay zone enemy"});
}

TEST(Triggers, AColliderBelongsToTheBodyOfItsNearestAncestor) {
  // The capsule is on a child of the body's object; its own parts never report against each other.
  Harness h(R"({"name": "s", "objects": [
    {"id": "zone", "position": [5, 0, 0], "collider": {"box": [2, 2, 2], "trigger": true}},
    {"id": "rig", "body": "kinematic", "children": [
      {"id": "capsule", "collider": {"capsule": {"radius": 0.5, "height": 2}}},
      {"id": "reach", "collider": {"sphere": 1, "trigger": true}}]}]})");
  // The reach sphere surrounds the capsule's middle and is a trigger, so the two would report here
  // if they did not share the rig's body.
  EXPECT_EQ(step(h), Lines{});
  h.obj("rig").setPosition({5, 0, 0});  // moving the body's object moves its colliders
  Lines got = step(h);
  // Only the set of lines matters in this test. Sorting puts both enters before both stays, since
  // "enter" sorts before "stay".
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Lines{"enter zone capsule", "enter zone reach", "stay zone capsule", "stay zone reach"}));
}

// Changes that leave the collider's own object where it is still reach the physics world.
struct Change {
  const char* name;
  std::function<void(Harness&)> apply;
};

// Child positions add up: the zone's centre is at 1.5 + 1.5 = 3, so it spans 2 to 4 in x while the
// player's sphere ends at 0.5. Each change has to close that gap of 1.5 without the zone or the
// player being moved directly.
TEST(Triggers, ChangesBesidesTheObjectsOwnMoveAreSeenAtTheNextStep) {
  // The zone rests beside the player: they touch only after the change.
  constexpr const char* kApart = R"({"name": "s", "objects": [
    {"id": "base", "children": [{"id": "holder", "position": [1.5, 0, 0], "children": [
      {"id": "zone", "position": [1.5, 0, 0], "collider": {"box": [2, 2, 2], "trigger": true}}]}]},
    {"id": "player", "position": [0, 0, 0], "body": "kinematic", "collider": {"sphere": 0.5}},
    {"id": "rock", "position": [3, 0, 0], "collider": {"sphere": 0.5}}]})";
  const std::vector<Change> cases = {
      {"the zone grows",
       [](Harness& h) {
         // The centre stays at 3 and the half width becomes 3, so the zone now spans 0 to 6 and
         // reaches into the sphere.
         h.obj("zone").collider()->setSize({6, 2, 2});
       }},
      {"the zone's centre moves",
       [](Harness& h) {
         // The offset of -3 cancels the object's own x of 3, which puts the box around the player.
         h.obj("zone").collider()->setCenter({-3, 0, 0});
       }},
      {"the zone's parent moves",
       [](Harness& h) {
         h.obj("holder").setPosition({-1.5f, 0, 0});
       }},
      {"the zone's grandparent moves",
       [](Harness& h) {
         // The move has to pass through two levels of parents: base at -3, holder at -1.5, zone at
         // 0.
         h.obj("base").setLocalPosition({-3, 0, 0});
       }},
      {"the zone's parent turns",
       [](Harness& h) {
         // Half a turn about y swings the zone's local 1.5 to the other side of the holder: 1.5 -
         // 1.5 = 0.
         h.obj("holder").setRotation(glm::angleAxis(glm::radians(180.0f), Vec3{0, 1, 0}));
       }},
      {"the player's sphere grows", [](Harness& h) { h.obj("player").collider()->setRadius(2.5f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(kApart);
    EXPECT_EQ(step(h), Lines{});  // the static rock inside the zone never reports
    // The second quiet step lets the change arrive in a world where everything has already been at
    // rest.
    EXPECT_EQ(step(h), Lines{});
    c.apply(h);
    EXPECT_EQ(step(h), (Lines{"enter zone player", "stay zone player"}));
  }
}

// Whether a pair reports depends on the bodies the two colliders belong to at that step. Unlike
// the departures above, both colliders stay in the physics world, so a pair that ends by a change
// of body does give a leave.
TEST(Triggers, AColliderMovedBetweenBodiesReportsAsItsNewBodyDoes) {
  // All at the origin. The rock starts static: it and the zone never report; the scoop rides cart b.
  Harness h(R"({"name": "s", "objects": [
    {"id": "zone", "collider": {"box": [2, 2, 2], "trigger": true}},
    {"id": "rock", "collider": {"sphere": 0.5}},
    {"id": "a", "body": "kinematic"},
    {"id": "b", "body": "kinematic", "children": [{"id": "scoop", "collider": {"sphere": 1, "trigger": true}}]}]})");
  SceneObject& rock = h.obj("rock");
  EXPECT_EQ(step(h), (Lines{"enter zone scoop", "stay zone scoop", "enter scoop rock", "stay scoop rock"}));
  rock.setParent(&h.obj("a"));
  // On cart a the rock has a body, so it now reports with the static zone. It still reports with
  // the scoop, because a and b are different bodies. The rock's pair comes before the scoop's, as
  // the rock is listed first.
  EXPECT_EQ(step(h), (Lines{"enter zone rock", "stay zone rock", "stay zone scoop", "stay scoop rock"}));
  rock.setParent(&h.obj("b"));  // one body with the scoop now
  // The leave stands ahead of the stays, even though its trigger, the scoop, comes after the zone
  // in the scene.
  EXPECT_EQ(step(h), (Lines{"leave scoop rock", "stay zone rock", "stay zone scoop"}));
  rock.setParent(nullptr);  // static again
  EXPECT_EQ(step(h), (Lines{"leave zone rock", "stay zone scoop", "enter scoop rock", "stay scoop rock"}));
}

TEST(Triggers, AWalkAlongARowOfVolumesEntersAndLeavesEachInTurn) {
  // Forty volumes at rest while the walker passes: each is entered once and left once, in order.
  nlohmann::json row = nlohmann::json::array();
  // The volumes are centred at x = 5, 10 and so on up to 200, each 4 wide, so one ends at 7 and
  // the next starts at 8. The walker is 0.8 wide and fits into that gap of 1, so it leaves each
  // volume before it enters the next.
  for (int i = 0; i < 40; ++i)
    row.push_back(
        {{"id", fmt::format("v{}", i)}, {"position", {5 * (i + 1), 0, 0}}, {"collider", {{"box", {4, 4, 2}}, {"trigger", true}}}});
  nlohmann::json scene = {
      {"name", "s"},
      {"objects",
       {{{"id", "volumes"}, {"children", row}},
        {{"id", "walker"}, {"body", "kinematic"}, {"collider", {{"capsule", {{"radius", 0.4}, {"height", 1.8}}}}}}}}};
  Harness h(scene.dump());
  SceneObject& walker = h.obj("walker");
  Lines changes;
  // Steps of 0.1 up to x = 210, past the last volume's end at 202, so the last leave is seen too.
  for (int s = 0; s <= 2100; ++s) {
    walker.setPosition({s * 0.1f, 0, 0});
    for (auto& l : step(h))
      if (!l.starts_with("stay")) changes.push_back(l);
  }
  Lines expected;
  for (int i = 0; i < 40; ++i) {
    expected.push_back(fmt::format("enter v{} walker", i));
    expected.push_back(fmt::format("leave v{} walker", i));
  }
  EXPECT_EQ(changes, expected);
}

// Here whole frames run instead of bare physics steps, so the reports travel through the world to
// the components. Both sides are told, each with the other's collider.
TEST(Triggers, TheWorldDeliversReportsToBothObjectsComponents) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "zone", "collider": {"box": [2, 2, 2], "trigger": true}, "components": [{"type": "TriggerLog"}]},
    {"id": "player", "position": [-5, 0, 0], "body": "kinematic", "collider": {"sphere": 0.5},
     "components": [{"type": "TriggerLog"}]}]})");
  // References into the components, so the lines added by later frames show up here without asking
  // again.
  auto& zone = h.get<TriggerLog>("zone").seen;
  auto& player = h.get<TriggerLog>("player").seen;
  h.obj("player").setPosition({-1, 0, 0});
  h.frames(3);  // 0.05 s: two steps
  EXPECT_EQ(zone, (Lines{"enter player", "stay player", "stay player"}));
  EXPECT_EQ(player, (Lines{"enter zone", "stay zone", "stay zone"}));
  h.obj("player").setPosition({-5, 0, 0});
  h.frames(2);
  // The leave must be the last line, so no stay may follow it.
  EXPECT_EQ(zone.back(), "leave player");
  EXPECT_EQ(player.back(), "leave zone");
  EXPECT_EQ(std::count(zone.begin(), zone.end(), "leave player"), 1);
}

// ---- ray casts ----

// Along +z from the origin: a trigger at 3, a wall at 5 (front face 4.5), a far wall at 10.
constexpr const char* kRange = R"({"name": "s", "objects": [
  {"id": "mist", "position": [0, 0, 3], "collider": {"box": [4, 4, 0.2], "trigger": true}},
  {"id": "wall", "position": [0, 0, 5], "collider": {"box": [4, 4, 1]}},
  {"id": "far", "position": [0, 0, 10], "collider": {"box": [4, 4, 1]}},
  {"id": "rig", "position": [0, 0, 20], "body": "kinematic", "children": [
    {"id": "arm", "position": [0, 0, 1], "collider": {"sphere": 0.5}}]},
  {"id": "viewer", "position": [0, 0, -10], "body": "kinematic", "collider": {"capsule": {"radius": 0.5, "height": 2}}},
  {"id": "aside", "position": [10, 0, -20], "collider": {"box": [4, 4, 1]}}]})";

// One row of the ray table. The ids are looked up in the harness after the cast, since each row
// has a scene of its own.
struct Cast {
  const char* name;
  Vec3 origin, direction;
  float length;
  bool hitTriggers;
  // Runs between two identical casts; empty when the row needs no change.
  std::function<void(Harness&)> arrange;
  const char* collider;  // nullptr: no hit
  // Differs from the collider's id when the collider sits on a child of a body's object, as with
  // arm and rig.
  const char* object;
  // Measured in world units along the ray, whatever the length of the direction.
  float distance;
};

TEST(Raycast, ReportsTheNearestHitWithinItsLength) {
  const std::vector<Cast> cases = {
      {"the trigger first when triggers are hit", {0, 0, 0}, {0, 0, 1}, 100, true, {}, "mist", "mist", 2.9f},
      {"through the trigger to the wall in front", {0, 0, 0}, {0, 0, 1}, 100, false, {}, "wall", "wall", 4.5f},
      {"just under the length", {0, 0, 0}, {0, 0, 1}, 4.49f, false, {}, nullptr, nullptr, 0},
      {"just over the length", {0, 0, 0}, {0, 0, 1}, 4.51f, false, {}, "wall", "wall", 4.5f},
      {"an endless ray", {0, 0, 0}, {0, 0, 1}, std::numeric_limits<float>::infinity(), false, {}, "wall", "wall", 4.5f},
      {"direction need not be of unit length", {0, 0, 0}, {0, 0, 7}, 100, false, {}, "wall", "wall", 4.5f},
      {"an IgnoreRaycast wall is seen through",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) { h.obj("wall").setLayer(Layer::IgnoreRaycast); },
       "far",
       "far",
       9.5f},
      {"a disabled wall is seen through",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) { h.obj("wall").collider()->setEnabled(false); },
       "far",
       "far",
       9.5f},
      {"an inactive wall is seen through",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) { h.obj("wall").setActive(false); },
       "far",
       "far",
       9.5f},
      {"a wall moved since the last step",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) {
         // The wall is 1 thick, so with its centre at 2 the front face is at 1.5, nearer than it
         // was when the first cast found it.
         h.obj("wall").setPosition({0, 0, 2});
       },
       "wall",
       "wall",
       1.5f},
      {"a wall moved out of the way",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) {
         h.obj("wall").setPosition({50, 0, 5});
       },
       "far",
       "far",
       9.5f},
      {"a collider moved into the way from aside",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) {
         // It comes from behind the ray's start and off to its side, where the first cast could
         // not meet it.
         h.obj("aside").setPosition({0, 0, 2});
       },
       "aside",
       "aside",
       1.5f},
      {"a collider moved far from the ray",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) {
         h.obj("aside").setPosition({30, 0, 0});
       },
       "wall",
       "wall",
       4.5f},
      {"of two colliders hit at one distance, the one added first",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) {
         // Both walls now have their front face at 4.5. The distance cannot decide, so the order
         // of adding does.
         h.obj("far").setPosition({0, 0, 5});
       },
       "wall",
       "wall",
       4.5f},
      {"a sphere whose box the ray crosses first, missed, then the wall",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) {
         // The arm rides 1 ahead of the rig, at z = 3. Its box spans -0.05 to 0.95 in x and y, so
         // the ray enters it, but the sphere's centre is about 0.64 from the ray and its radius is
         // only 0.5. A hit on the box alone must not hide the wall.
         h.obj("rig").setPosition({0.45f, 0.45f, 2});
       },
       "wall",
       "wall",
       4.5f},
      {"a wall taken out of the world",
       {0, 0, 0},
       {0, 0, 1},
       100,
       false,
       [](Harness& h) { h.world().physics().remove(*h.obj("wall").collider()); },
       "far",
       "far",
       9.5f},
      {"from inside the capsule it is not hit", {0, 0, -10}, {0, 0, -1}, 100, true, {}, nullptr, nullptr, 0},
      {"from inside the capsule what lies ahead is", {0, 0, -10}, {0, 0, 1}, 100, false, {}, "wall", "wall", 14.5f},
      {"a body's collider reports the body's object", {0, 0, 15}, {0, 0, 1}, 100, false, {}, "arm", "rig", 5.5f},
      {"nothing in the way", {0, 0, 0}, {1, 0, 0}, 100, true, {}, nullptr, nullptr, 0},
      {"no direction", {0, 0, 0}, {0, 0, 0}, 100, true, {}, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(kRange);
    // The step lets the physics world take in the scene before the first cast; its lines are not
    // needed.
    step(h);
    // The same cast before the change: what changed since must be seen by the second.
    h.world().physics().raycast(c.origin, c.direction, c.length, c.hitTriggers);
    if (c.arrange) c.arrange(h);
    auto hit = h.world().physics().raycast(c.origin, c.direction, c.length, c.hitTriggers);
    if (!c.collider) {
      // The message is built only when the expectation fails, that is when there is a hit, so an
      // empty one is not read.
      EXPECT_FALSE(hit) << "hit " << hit->collider->object().id();
      continue;
    }
    // Ends the whole test on a miss, so the lines below do not read an empty result.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, h.obj(c.collider).collider());
    EXPECT_EQ(hit->object, &h.obj(c.object));
    EXPECT_NEAR(hit->distance, c.distance, 1e-3);
    // The direction is brought to unit length first: with (0, 0, 7) and 4.5 the point is at z =
    // 4.5 and not 31.5. The row without a direction expects no hit and has left the loop body
    // before this.
    const Vec3 expected = c.origin + glm::normalize(c.direction) * c.distance;
    EXPECT_NEAR(glm::distance(hit->point, expected), 0, 1e-3);
  }
}

// This cast has no argument for triggers; the answer comes from the setting handed to the harness.
// With it on the ray stops at the mist, with it off at the wall behind.
TEST(Raycast, TheHostCastFollowsTheGameSetting) {
  for (bool hits : {true, false}) {
    SCOPED_TRACE(hits);
    Harness h(kRange, {}, {}, {{"queriesHitTriggers", hits}});
    auto hit = h.world().raycast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->id(), hits ? "mist" : "wall");
  }
}

// ---- bodies ----

TEST(Bodies, DynamicBodiesFallOntoTheFloorAndThroughTriggers) {
  // The mist spans y = 1.5 to 2.5 and the crate's underside starts at 3.5, so it has to fall in.
  // At rest its top is at 1, clear of the mist, which is why exactly one leave is expected.
  Harness h(R"({"name": "s", "objects": [
    {"id": "floor", "position": [0, -0.5, 0], "collider": {"box": [20, 1, 20]}},
    {"id": "mist", "position": [0, 2, 0], "collider": {"box": [4, 1, 4], "trigger": true}},
    {"id": "crate", "position": [0, 4, 0], "body": "dynamic", "collider": {"box": [1, 1, 1]}},
    {"id": "post", "position": [3, 1, 0], "body": "kinematic", "collider": {"box": [1, 2, 1]}}]})");
  Lines seen;
  // 150 steps are three seconds, while a free fall of 3.5 units takes about 0.85, which leaves
  // time to settle.
  for (int i = 0; i < 150; ++i)
    for (auto& l : step(h)) seen.push_back(l);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "enter mist crate"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "leave mist crate"), 1);
  EXPECT_NEAR(h.obj("crate").position().y, 0.5f, 0.05f);  // resting on the floor's top face
  EXPECT_NEAR(h.obj("crate").position().x, 0, 0.01f);
  EXPECT_NEAR(h.obj("crate").body()->velocity.y, 0, 0.05f);
  // Compared exactly, since a kinematic body must not drift even by rounding.
  EXPECT_EQ(h.obj("post").position(), Vec3(3, 1, 0));  // kinematic bodies stay where they are put
}

TEST(Bodies, AVelocityAndAMoveFromOutsideAreTakenOver) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "arrow", "body": "dynamic", "collider": {"box": [0.1, 0.1, 1]}}]})");
  SceneObject& arrow = h.obj("arrow");
  // The arrow has already been stepped once, so the position and velocity set next are changes to
  // a body in motion and not its starting values.
  step(h);
  arrow.setPosition({0, 10, 0});
  arrow.body()->velocity = {0, 0, 20};
  for (int i = 0; i < 50; ++i) step(h);  // one second
  EXPECT_NEAR(arrow.position().z, 20, 0.05f);
  // The exact fall in one second is 4.905. Adding up 50 steps, each with its new velocity, gives
  // about 5.003, so the tolerance has to allow for a difference of roughly 0.1.
  EXPECT_NEAR(arrow.position().y, 10 - 9.81f * 0.5f, 0.15f);
  EXPECT_NEAR(arrow.body()->velocity.y, -9.81f, 0.05f);
}

TEST(Bodies, ABodyPutBackWhereItWasBeforeTheStepIsSeenThere) {
  // The step carries the crate 2 units along x; put back, a ray must find it at its old place.
  Harness h(R"({"name": "s", "objects": [
    {"id": "crate", "position": [0, 10, 0], "body": "dynamic", "collider": {"box": [1, 1, 1]}}]})");
  SceneObject& crate = h.obj("crate");
  for (int i = 0; i < 3; ++i) {
    crate.setPosition({0, 10, 0});
    // 100 units per second over a step of 0.02 s make the 2 units along x.
    crate.body()->velocity = {100, 0, 0};
    step(h);
    ASSERT_GT(crate.position().x, 1.5f);
  }
  // This is the very position set before the last step. A world that only compared with that
  // earlier value would see no change and keep the crate at x = 2, where it spans 1.5 to 2.5 and
  // the ray at x = 0 misses it.
  crate.setPosition({0, 10, 0});
  // The ray starts at z = -5 and the crate's near face is at -0.5, hence the 4.5 below.
  auto hit = h.world().physics().raycast({0, 10, -5}, {0, 0, 1}, 10, true);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &crate);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3);
}

// A crate come to rest lies exactly still; whatever may bear on it sets it moving again.
TEST(Bodies, ABodyAtRestStaysStillUntilWhatBearsOnItChanges) {
  struct Case {
    const char* name;
    // The step number lets a case act once, at 0, or go on changing with each step.
    std::function<void(Harness&, int)> each;  // before each of the steps after the rest
    bool moves;
  };
  const std::vector<Case> cases = {
      {"nothing changes", [](Harness&, int) {}, false},
      {"a collider far off moves",
       [](Harness& h, int i) {
         // The post glides on at x = 8, well away from the crate: movement elsewhere must not
         // disturb a body at rest.
         h.obj("post").setPosition({8, 1, 8.0f + 0.1f * static_cast<float>(i)});
       },
       false},
      {"the floor is disabled", [](Harness& h, int) { h.obj("floor").collider()->setEnabled(false); }, true},
      {"the floor is deactivated", [](Harness& h, int) { h.obj("floor").setActive(false); }, true},
      {"the floor is taken out of the world",
       [](Harness& h, int i) {
         if (i == 0) h.world().physics().remove(*h.obj("floor").collider());
       },
       true},
      {"the floor is lowered",
       [](Harness& h, int i) {
         // The floor's top drops from 0 to -3, so the crate has to notice that its support is gone
         // and fall.
         if (i == 0) h.obj("floor").setPosition({0, -3.5f, 0});
       },
       true},
      {"the crate and the floor ignore each other",
       [](Harness& h, int i) {
         if (i == 0) h.world().ignoreCollision(*h.obj("floor").collider(), *h.obj("crate").collider());
       },
       true},
      {"a velocity is set from outside",
       [](Harness& h, int i) {
         // Four units per second upward lift the crate by about 16 / 19.6 = 0.8, more than the 0.3
         // asked for below.
         if (i == 0) h.obj("crate").body()->velocity = {0, 4, 0};
       },
       true},
      {"the crate is moved from outside",
       [](Harness& h, int i) {
         if (i == 0) h.obj("crate").setPosition({0, 3, 0});
       },
       true},
      {"a kinematic post pushes into it",
       [](Harness& h, int i) {
         // Post and crate are each 1 wide, so they meet when the post is at x = 1, at i = 40. By i
         // = 59 it stands at 0.05 and has had to push the crate nearly a whole unit.
         h.obj("post").setPosition({3.0f - 0.05f * static_cast<float>(i), 1, 0});
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(R"({"name": "s", "objects": [
      {"id": "floor", "position": [0, -0.5, 0], "collider": {"box": [20, 1, 20]}},
      {"id": "crate", "position": [0, 1, 0], "body": "dynamic", "collider": {"box": [1, 1, 1]}},
      {"id": "post", "position": [3, 1, 0], "body": "kinematic", "collider": {"box": [1, 2, 1]}}]})");
    for (int i = 0; i < 200; ++i) step(h);  // four seconds: fallen and come to rest
    const Vec3 rest = h.obj("crate").position();
    // Ends the test if the crate has not landed, since the cases below mean nothing without a true
    // rest.
    ASSERT_NEAR(rest.y, 0.5f, 0.05f);
    float farthest = 0;
    for (int i = 0; i < 60; ++i) {
      c.each(h, i);
      step(h);
      // The greatest distance is kept and not the last one: the crate thrown upward is back on the
      // floor before the 60 steps are over.
      farthest = std::max(farthest, glm::distance(h.obj("crate").position(), rest));
    }
    // The unmoved cases compare with exactly 0, so even a tremble in the last digits of a resting
    // crate fails.
    if (c.moves) EXPECT_GT(farthest, 0.3f);
    else EXPECT_EQ(farthest, 0);
  }
}

TEST(Bodies, AnIgnoredPairDoesNotCollide) {
  Harness h(R"({"name": "s", "objects": [
    {"id": "floor", "position": [0, -0.5, 0], "collider": {"box": [20, 1, 20]}},
    {"id": "crate", "position": [0, 2, 0], "body": "dynamic", "collider": {"box": [1, 1, 1]}}]})");
  h.world().ignoreCollision(*h.obj("floor").collider(), *h.obj("crate").collider());
  // Two seconds of free fall are nearly 20 units. The limit of -5 lies well below the floor's
  // underside at -1, so a crate that is only slowed or stuck in the floor does not pass.
  for (int i = 0; i < 100; ++i) step(h);
  EXPECT_LT(h.obj("crate").position().y, -5);
}

}  // namespace
}  // namespace mk
