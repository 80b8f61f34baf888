// Registers the component classes of this folder.
#include "levelflow/complete_panels.h"
#include "levelflow/level_end.h"
#include "levelflow/unlock.h"
#include "platform/declare.h"

namespace mk {

void registerLevelflow(Registry& r) {
  r.family("levelflow", "Level flow and progress",
           "The end of a level and the player's progress: the stored progress keys, unlock triggers and buttons that record the "
           "level reached, level end triggers that fade out and load the next scene, and level-complete panels.");
  // Level data and button wiring use these strings, as in "type": "SlideButton" and "call":
  // "SlideButton.ButtonNextLevel". The examples in several declare functions spell them out by
  // hand, so a changed name has to be changed there too.
  r.add<EnterUnlockLevel>("EnterUnlockLevel");
  r.add<EndUnlockLevel>("EndUnlockLevel");
  r.add<SlideButton>("SlideButton");
  r.add<ButtonSettings>("ButtonSettings");
  r.add<LevelManagerUnlocked>("LevelManagerUnlocked");

  r.add<EndLevel>("EndLevel");
  r.add<EndLevel2>("EndLevel2");
  r.add<EndLevelSlow>("EndLevelSlow");
  r.add<EndForest>("EndForest");

  // The three panels share one template but are separate types, so each keeps its own static
  // mirror.
  r.add<LevelEndNextMM>("LevelEndNextMM");
  r.add<LevelEndNextMM1>("LevelEndNextMM1");
  r.add<LevelEndNextMM2>("LevelEndNextMM2");
}

}  // namespace mk
