// Registers the component classes of this folder.
#include "interactables/carried_items.h"
#include "interactables/doors.h"
#include "interactables/drawers.h"
#include "interactables/switches.h"
#include "platform/declare.h"

namespace mk {

// Level data names a component by these strings in its "type", as the examples in each `declare`
// show. Renaming a C++ class must therefore leave its string alone.
void registerInteractables(Registry& r) {
  r.family("interactables", "Interactables",
           "Things the player uses: doors (locked ones open only with a key of their exact name), drawers, keys and other "
           "carried items, levers and switches, a flashlight, a radio. The interaction ray (`InteractionScript`, on the player's "
           "view) acts on what it hits by its tag: \"Door\", \"DoorUp\", \"Drawer\", \"Radio\"; trigger-volume interactables act "
           "while the player stands in their volume holding \"Use\".");
  r.add<DoorScript>("DoorScript");
  r.add<DoorUpScript>("DoorUpScript");

  r.add<InteractionScript>("InteractionScript");
  r.add<ShowUseIcon>("ShowUseIcon");
  r.add<Drawer>("Drawer");
  r.add<DrawerScript>("DrawerScript");

  // A key's `itemName` is what a locked door compares with its `doorName`.
  r.add<KeyPickup>("KeyPickup");
  r.add<SimplePickup>("SimplePickup");

  // The classes from here to `DestroyWall` share `UseVolume`'s `declare`, which builds their
  // descriptions from their rows in switches.h; `Radio` and `UpDown` write their own.
  r.add<LeverPickUp>("LeverPickUp");
  r.add<LeverSwitch>("LeverSwitch");
  r.add<LeverSwitchTrue>("LeverSwitchTrue");
  r.add<Flashlight>("Flashlight");
  r.add<GunObjective>("GunObjective");
  r.add<DestroyWall>("DestroyWall");
  r.add<Radio>("Radio");
  r.add<UpDown>("UpDown");
}

}  // namespace mk
