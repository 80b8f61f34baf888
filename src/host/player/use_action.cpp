// The player framework's use action: a ray of 3 units from the main camera; the first "Usable"
// object hit (or its nearest "Usable" parent) receives PickUpItem with the player's object. It runs
// the moment the virtual button "Use" goes down, whoever puts it down: a key, a touch, a step.
#include "host/frame/world.h"
#include "platform/declare.h"
#include "platform/player.h"

namespace mk {

void World::useAction() {
  SceneObject* cam = mainCamera();
  if (!cam) return;
  auto hit = raycast(cam->position(), cam->forward(), 3.0f);
  emit(UseActed{hit ? hit->object->id() : std::string()});
  if (!hit) return;
  SceneObject* usable = hit->object;
  while (usable && usable->tag() != "Usable") usable = usable->parent();
  if (!usable) return;
  SceneObject* user = findPlayerObject(*this);
  if (!user) user = cam;
  // The receiver is the usable object or the nearest of its parents that has PickUpItem.
  for (SceneObject* o = usable; o; o = o->parent())
    if (sendOperation(*o, "PickUpItem", Arg{user->id()}, true)) return;
}

void World::playerActions() {
  if (input_.down("Use")) useAction();
  fireWeapons();
}

}  // namespace mk
