// Registers the component classes of this folder.
#include "missions/defend_zones.h"
#include "missions/kill_missions.h"
#include "missions/look_and_use.h"
#include "missions/mission_counters.h"
#include "missions/pickups.h"
#include "missions/tally.h"
#include "platform/declare.h"

namespace mk {

// Puts this folder's components in the registry under the names that event hooks call them by.
// Hooks match these strings exactly, so a rename here leaves listeners wired to the old name
// without a receiver.
void registerMissions(Registry& r) {
  // Has to come before the adds: a class belongs to the family current when it is added, and this
  // one stays current until the next family call.
  r.family("missions", "Missions and objectives",
           "A level's goals: pickups the player takes from their trigger volume, counters that count what was taken and act once "
           "nothing with their tag is left, kill, survival and time-limit missions, defend-zone countdowns, objectives used by "
           "looking at them, and a counted collection with its own on-screen tally. Pickups and objectives invoke an event hook "
           "when taken; the level data wires it to their counter's increment operation. A counter completes when no active "
           "object with its tag remains, so every item it counts must carry that tag.");
  // The registry keeps its classes sorted by name, so the order of these lines does not affect a
  // listing.
  r.add<AmmoCollect>("AmmoCollect");
  r.add<BriefcaseCollect>("BriefcaseCollect");
  r.add<FoodCollect>("FoodCollect");
  r.add<FuseCollect>("FuseCollect");
  r.add<GasCollect>("GasCollect");
  r.add<MissionCollect>("MissionCollect");
  r.add<PageCollect>("PageCollect");
  r.add<TeddyCollect>("TeddyCollect");
  r.add<BombDefuse>("BombDefuse");
  r.add<SaveCivilian>("SaveCivilian");

  // The pickup rows hold some of these names as plain text: kFuseCollect's counter is
  // "FuseMission.GetThoseFuses". The compiler will not notice a rename here that leaves that text
  // behind.
  r.add<AmmoMission>("AmmoMission");
  r.add<BriefcaseMission>("BriefcaseMission");
  r.add<CivilianSaveMission>("CivilianSaveMission");
  r.add<DefuseBombMission>("DefuseBombMission");
  r.add<DefuseBombMission2>("DefuseBombMission2");
  r.add<FoodMission>("FoodMission");
  r.add<GasMission>("GasMission");
  r.add<PageMission>("PageMission");
  r.add<BombMission>("BombMission");
  r.add<FuseMission>("FuseMission");
  r.add<JerryMission>("JerryMission");
  r.add<MissionCanvas>("MissionCanvas");

  r.add<FuseRaycast>("FuseRaycast");
  r.add<MissionRaycast>("MissionRaycast");
  r.add<ObjectiveScript>("ObjectiveScript");

  // Both run the Tally code and differ only in their row, such as a reach of 5 against 3.
  r.add<Objective1Script>("Objective1Script");
  r.add<Objective2Script>("Objective2Script");

  r.add<EnemyKillMission>("EnemyKillMission");
  r.add<BossKillMission>("BossKillMission");
  r.add<HeartKillMission>("HeartKillMission");
  r.add<SurviveMission>("SurviveMission");
  r.add<TimeBasedMission>("TimeBasedMission");
  r.add<LevelManager>("LevelManager");

  r.add<DefendAmmoMission>("DefendAmmoMission");
  r.add<DefendCiviliansMission>("DefendCiviliansMission");
  r.add<DefendFoodMission>("DefendFoodMission");
  r.add<DefendTruckMission>("DefendTruckMission");
  r.add<DefendTruckTimer>("DefendTruckTimer");
}

}  // namespace mk
