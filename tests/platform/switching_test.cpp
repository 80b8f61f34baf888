// The shared switch list and reach rule, on a small component of the test's own.
#include "platform/switching.h"

#include "platform/host.h"
#include "tests/support/harness.h"

namespace mk {
namespace {

inline constexpr SwitchFields kProbeFields{"ObjTrigger", "ObjTrigger2", "ObjTrigger3"};
inline constexpr Reach kProbeReach{.hook = Hook::Stay, .use = Use::Held, .tag = "Player", .once = true};

// Switches its fields on a call, and counts the stay reports that pass its rule.
class SwitchProbe final : public Component, public SwitchTargets {
 public:
  int passed = 0;
  void onTriggerStay(Collider& other) override {
    if (gate_.pass(kProbeReach, Hook::Stay, other, host())) ++passed;
  }
  void apply(const SwitchList& steps) { SwitchTargets::apply(kProbeFields, steps, *this); }
  static void declare(Declare<SwitchProbe>& d) { declareTargets(d, kProbeFields); }

 private:
  ReachGate gate_;
};

// A volume of its own row: any collider entering switches `ObjTrigger` off, destroys `ObjTrigger2`
// a second later and removes the volume.
inline constexpr SwitchRow kOnceRow{.reach = {.hook = Hook::Enter, .once = true},
                                    .steps = {Off("ObjTrigger"), Destroy("ObjTrigger2", 1.0), RemoveSelf}};
class OnceVolume final : public SwitchVolume<OnceVolume, kOnceRow> {};

const bool kRegistered =
    (Registry::instance().add<SwitchProbe>("SwitchProbe"), Registry::instance().add<OnceVolume>("OnceVolume"), true);

constexpr const char* kScene = R"({"name": "s", "objects": [
  {"id": "probe", "collider": {"box": [2, 2, 2], "trigger": true},
   "components": [{"type": "SwitchProbe", "ObjTrigger": "a", "ObjTrigger3": "a"}]},
  {"id": "a", "active": false},
  {"id": "b"},
  {"id": "walker", "tag": "Player", "position": [0, 0, 10], "body": "kinematic", "collider": {"sphere": 0.5}},
  {"id": "enemy", "tag": "Flesh", "position": [0, 0, 20], "body": "kinematic", "collider": {"sphere": 0.5}}]})";

TEST(SwitchList, StepsRunInOrderAndSkipWhatIsUnset) {
  ASSERT_TRUE(kRegistered);
  testing::Harness h(kScene);
  auto& probe = h.get<SwitchProbe>("probe");
  // The same object named twice: the later step decides.
  probe.apply({On("ObjTrigger"), Off("ObjTrigger3")});
  EXPECT_FALSE(h.obj("a").active());
  probe.apply({Off("ObjTrigger"), On("ObjTrigger3")});
  EXPECT_TRUE(h.obj("a").active());
  // ObjTrigger2 is unset: skipped, and the steps after it still run.
  probe.apply({On("ObjTrigger2"), Off("ObjTrigger"), RemoveSelf});
  EXPECT_FALSE(h.obj("a").active());
  EXPECT_TRUE(h.obj("b").active());
  EXPECT_NE(h.find("probe"), nullptr);  // removed at the end of the frame
  h.frames(1);
  EXPECT_EQ(h.find("probe"), nullptr);
}

TEST(SwitchList, DestroyIsLeftToTheHostWithItsDelay) {
  ASSERT_TRUE(kRegistered);
  testing::Harness h(kScene);
  auto& probe = h.get<SwitchProbe>("probe");
  probe.target(1) = h.obj("b").ref();
  probe.apply({Destroy("ObjTrigger2", 0.5), Destroy("ObjTrigger", 0.5)});  // "a" is inactive: still destroyed
  h.runUntil(0.4);
  EXPECT_NE(h.find("b"), nullptr);
  h.runUntil(0.6);
  EXPECT_EQ(h.find("b"), nullptr);
  EXPECT_EQ(h.find("a"), nullptr);
}

TEST(SwitchVolume, TakesItsRowOnceWhenReachedAndDeclaresTheFieldsTheRowNames) {
  ASSERT_TRUE(kRegistered);
  const ClassInfo* info = Registry::instance().find("OnceVolume");
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->fields.size(), 2u);
  EXPECT_EQ(info->fields[0].name, "ObjTrigger");
  EXPECT_EQ(info->fields[1].name, "ObjTrigger2");

  testing::Harness h(R"({"name": "s", "objects": [
    {"id": "volume", "collider": {"box": [2, 2, 2], "trigger": true},
     "components": [{"type": "OnceVolume", "ObjTrigger": "a", "ObjTrigger2": "b"}]},
    {"id": "a"}, {"id": "b"},
    {"id": "enemy", "tag": "Flesh", "position": [0, 0, 20], "body": "kinematic", "collider": {"sphere": 0.5}}]})");
  h.frames(2);
  EXPECT_TRUE(h.obj("a").active());
  h.obj("enemy").setPosition({0, 0, 0});  // no tag test: any collider reaches it
  h.frames(2);
  EXPECT_FALSE(h.obj("a").active());
  EXPECT_EQ(h.find("volume"), nullptr);
  EXPECT_NE(h.find("b"), nullptr);
  h.runUntil(1.5);
  EXPECT_EQ(h.find("b"), nullptr);
}

TEST(SwitchList, FieldsInOrderOfFirstMention) {
  constexpr SwitchList steps{Off("ObjTrigger"), On("ObjTrigger1"), On("ObjTrigger"), RemoveSelf};
  static_assert(steps.fields().count == 2 && steps.fields().names[1] == "ObjTrigger1");
  static_assert(steps.removesSelf() && !SwitchList{On("x")}.removesSelf());
  static_assert(steps.namesOnly(SwitchFields{"ObjTrigger", "ObjTrigger1"}));
  static_assert(!steps.namesOnly(SwitchFields{"ObjTrigger"}));
  // Across two lists of one row: the first list's fields, then the second's new ones.
  constexpr SwitchFields both = fieldsOf(SwitchList{On("a")}, SwitchList{Off("b"), Destroy("a", 1), RemoveSelf});
  static_assert(both.count == 2 && both.names[0] == "a" && both.names[1] == "b");
}

TEST(ReachRule, TagThenUseHeldThenOnce) {
  ASSERT_TRUE(kRegistered);
  testing::Harness h(kScene);
  auto& probe = h.get<SwitchProbe>("probe");
  h.obj("enemy").setPosition({0, 0, 0});
  h.hold("Use");
  h.frames(3);
  EXPECT_EQ(probe.passed, 0);  // an enemy inside with "Use" held: the tag test fails
  h.obj("walker").setPosition({0, 0, 0});
  h.release("Use");
  h.frames(3);
  EXPECT_EQ(probe.passed, 0);  // the player inside without "Use"
  h.hold("Use");
  h.frames(3);
  EXPECT_EQ(probe.passed, 1);  // once
}

}  // namespace
}  // namespace mk
