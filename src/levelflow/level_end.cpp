#include "levelflow/level_end.h"

#include "platform/host.h"

namespace mk {

void EndForest::onTriggerStay(Collider& other) {
  if (!host().buttonHeld("Use")) return;
  if (other.object().tag() != "Player") return;
  activate(ObjTrigger);
  deactivate(ObjTrigger1);
  activate(ObjTrigger2);
  activate(ObjTrigger3);
  destroy(object().ref());  // the switch happens once; repeats before the removal set the same states
}

void EndForest::declare(Declare<EndForest>& d) {
  d.field("ObjTrigger", &EndForest::ObjTrigger)
      .field("ObjTrigger1", &EndForest::ObjTrigger1)
      .field("ObjTrigger2", &EndForest::ObjTrigger2)
      .field("ObjTrigger3", &EndForest::ObjTrigger3);
}

}  // namespace mk
