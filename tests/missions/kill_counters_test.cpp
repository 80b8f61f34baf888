// Kill counters and the level manager: completion by tag, the class-wide kill count, the two waits.
#include "missions/kill_missions.h"
#include "platform/player.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

using nlohmann::json;
using testing::Harness;


// What each counter's completion leaves its targets in, in declaration order.
struct KillRow {
  const char* cls;
  const char* tag;
  std::vector<std::pair<const char*, bool>> completion;
};

const KillRow kKillRows[] = {
    {"EnemyKillMission", "Flesh", {{"ObjTrigger", true}}},
    {"BossKillMission", "BossZombie", {{"ObjTrigger", true}}},
    {"HeartKillMission", "Objective", {{"ObjTrigger", true}, {"ObjTrigger1", true}, {"ObjTrigger2", false}, {"ObjTrigger3", false}}},
};

// A counter whose targets start in the state opposite to the one its completion sets, and, when
// asked, one object of its tag plus one whose tag differs only in case.
std::string killScene(const KillRow& row, bool withFoe) {
  json counter = {{"type", row.cls}};
  json objects = json::array();
  for (auto& [field, on] : row.completion) {
    counter[field] = std::string("t_") + field;
    objects.push_back({{"id", std::string("t_") + field}, {"active", !on}});
  }
  objects.push_back({{"id", "counter"}, {"components", {{{"type", "Text"}}, counter}}});
  std::string lower = row.tag;
  lower[0] = static_cast<char>(std::tolower(lower[0]));
  objects.push_back({{"id", "lookalike"}, {"tag", lower}});
  if (withFoe) objects.push_back({{"id", "foe"}, {"tag", row.tag}});
  return json{{"name", "kills"}, {"objects", objects}}.dump();
}

class KillTable : public ::testing::TestWithParam<KillRow> {
 protected:
  static bool completed(Harness& h, const KillRow& row) {
    for (auto& [field, on] : row.completion)
      if (h.obj(std::string("t_") + field).activeSelf() != on) return false;
    return true;
  }
};

TEST_P(KillTable, CompletesInTheFirstFrameWithoutAnObjectOfItsTag) {
  const KillRow& row = GetParam();
  Harness h(killScene(row, false));
  h.frames(1);
  EXPECT_TRUE(completed(h, row));
  EXPECT_EQ(h.get<Text>("counter").text(), "0");
}

TEST_P(KillTable, CompletionFollowsTheTaggedObjectsAndIsReappliedEveryFrame) {
  const KillRow& row = GetParam();
  Harness h(killScene(row, true));
  h.frames(5);
  EXPECT_FALSE(completed(h, row)) << "held back by the active " << row.tag;
  h.obj("foe").setActive(false);
  h.frames(1);
  EXPECT_TRUE(completed(h, row));

  // Something else undoes a target: the next frame sets it again.
  const auto& [first, on] = row.completion.front();
  h.obj(std::string("t_") + first).setActive(!on);
  h.frames(1);
  EXPECT_TRUE(completed(h, row));

  // The tagged object is back: the counter stops applying its action but undoes nothing.
  h.obj("foe").setActive(true);
  h.obj(std::string("t_") + first).setActive(!on);
  h.frames(3);
  EXPECT_EQ(h.obj(std::string("t_") + first).activeSelf(), !on);
  EXPECT_EQ(h.get<Text>("counter").text(), "0");
}

INSTANTIATE_TEST_SUITE_P(Kills, KillTable, ::testing::ValuesIn(kKillRows),
                         [](const auto& info) { return std::string(info.param.cls); });

// Enemies of the player framework: the death hook raises the number, the removal of every "Flesh"
// object completes, and the two do not depend on each other.
constexpr const char* kEnemies = R"({"name": "arena", "objects": [
  {"id": "counter", "components": [{"type": "Text"}, {"type": "EnemyKillMission", "ObjTrigger": "exit"}]},
  {"id": "exit", "active": false},
  {"id": "corpse", "active": false},
  {"id": "fleshCorpse", "tag": "Flesh", "active": false},
  {"id": "wired", "tag": "Flesh", "components": [{"type": "Enemy", "hitPoints": 50, "deadBody": "corpse",
     "onDie": [{"target": "counter", "call": "EnemyKillMission.CountingKills"}]}]},
  {"id": "unwired", "tag": "Flesh", "components": [{"type": "Enemy", "hitPoints": 50, "deadBody": "fleshCorpse"}]}]})";

TEST(KillCounter, KillsRaiseTheNumberWhileOnlyRemovedFleshBringsCompletion) {
  Harness h(kEnemies);
  h.frames(1);
  h.get<Enemy>("wired").damage(30);
  h.frames(1);
  EXPECT_EQ(h.get<Text>("counter").text(), "0") << "a hit that leaves hit points counts nothing";
  h.get<Enemy>("wired").damage(30);
  h.frames(1);
  EXPECT_EQ(h.get<Text>("counter").text(), "1");
  EXPECT_FALSE(h.find("wired"));
  EXPECT_FALSE(h.obj("exit").active()) << "another enemy is still there";

  h.get<Enemy>("unwired").damage(80);
  h.frames(3);
  EXPECT_EQ(h.get<Text>("counter").text(), "1") << "an unwired death hook raises nothing";
  ASSERT_EQ(h.world().findWithTag("Flesh").size(), 1u);
  EXPECT_FALSE(h.obj("exit").active()) << "the dead body left lying is tagged Flesh";

  h.world().findWithTag("Flesh").front()->setActive(false);
  h.frames(1);
  EXPECT_TRUE(h.obj("exit").active());
  EXPECT_EQ(h.get<Text>("counter").text(), "1");
}

constexpr const char* kTwoCounters = R"({"name": "two", "objects": [
  {"id": "first", "components": [{"type": "Text"}, {"type": "EnemyKillMission"}]},
  {"id": "second", "active": false, "components": [{"type": "Text"}, {"type": "EnemyKillMission"}]},
  {"id": "boss", "components": [{"type": "Text"}, {"type": "BossKillMission"}]},
  {"id": "foe", "tag": "Flesh"}]})";

TEST(KillCounter, InstancesOfOneClassShareOneCountThatEachResetsAtItsStart) {
  Harness h(kTwoCounters);
  h.frames(1);
  for (int i = 0; i < 3; ++i) h.get<EnemyKillMission>("first").CountingKills();
  h.get<BossKillMission>("boss").CountingKills();
  h.frames(1);
  EXPECT_EQ(h.get<Text>("first").text(), "3");
  EXPECT_EQ(h.get<Text>("boss").text(), "1");

  // The second counter starts later and wipes the kills counted so far, for both.
  h.obj("second").setActive(true);
  h.frames(1);
  EXPECT_EQ(h.get<Text>("first").text(), "0");
  EXPECT_EQ(h.get<Text>("second").text(), "0");
  h.get<EnemyKillMission>("second").CountingKills();
  h.frames(1);
  EXPECT_EQ(h.get<Text>("first").text(), "1");
  EXPECT_EQ(h.get<Text>("second").text(), "1");
  EXPECT_EQ(EnemyKillMission::killCount, 1);
  EXPECT_EQ(BossKillMission::killCount, 1) << "each class has its own integer";
  EXPECT_EQ(HeartKillMission::killCount, 0);
}

std::string managerScene(bool isLast) {
  return json{{"name", "manager"},
              {"objects",
               {{{"id", "manager"}, {"components", {{{"type", "LevelManager"}, {"isLast", isLast}, {"ObjTrigger1", "onward"}}}}},
                {{"id", "onward"}, {"active", false}},
                {{"id", "foe"}, {"tag", "Flesh"}}}}}
      .dump();
}

TEST(LevelManager, OpensTheWayALittleOverSixSecondsAfterTheLastEnemy) {
  Harness h(managerScene(false));
  h.frames(30);
  h.obj("foe").setActive(false);  // frame 30 (clock 0.5) is the first without enemies
  // First wait ends at the first frame more than 3 s later (frame 211, clock 3.5167), the second
  // at the first frame more than 3 s after that (frame 392, clock 6.5333).
  h.frames(362);
  EXPECT_FALSE(h.obj("onward").active());
  h.frames(1);
  EXPECT_TRUE(h.obj("onward").active());
}

TEST(LevelManager, LastLevelNeverOpensTheWay) {
  Harness h(managerScene(true));
  h.obj("foe").setActive(false);
  h.frames(1200);
  EXPECT_FALSE(h.obj("onward").active());
}

TEST(LevelManager, WaitsBegunKeepRunningWhenAnEnemyComesBack) {
  Harness h(managerScene(false));
  h.frames(30);
  h.obj("foe").setActive(false);
  h.frames(270);                 // frame 299: inside the second wait
  h.obj("foe").setActive(true);  // back from frame 300
  h.frames(200);
  EXPECT_FALSE(h.obj("onward").active());
  h.obj("foe").setActive(false);
  h.frames(1);  // both waits are long over: the way opens in the very first frame without enemies
  EXPECT_TRUE(h.obj("onward").active());
}

}  // namespace
}  // namespace mk
