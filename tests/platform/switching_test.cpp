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

const bool kRegistered = (Registry::instance().add<SwitchProbe>("SwitchProbe"), true);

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

TEST(SwitchList, FieldsInOrderOfFirstMention) {
  constexpr SwitchList steps{Off("ObjTrigger"), On("ObjTrigger1"), On("ObjTrigger"), RemoveSelf};
  static_assert(steps.fields().count == 2 && steps.fields().names[1] == "ObjTrigger1");
  static_assert(steps.removesSelf() && !SwitchList{On("x")}.removesSelf());
  static_assert(steps.namesOnly(SwitchFields{"ObjTrigger", "ObjTrigger1"}));
  static_assert(!steps.namesOnly(SwitchFields{"ObjTrigger"}));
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
