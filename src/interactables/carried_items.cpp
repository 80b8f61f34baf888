#include "interactables/carried_items.h"

#include "platform/host.h"

namespace mk {

void CarriedItem::onFirstFrame() {
  myTransform = object().ref();
  Player* p = findPlayer(host());
  if (!p) return;
  player = Ref<Player>(&p->object());
  // The use ray still finds the item; only the walking capsule passes through it.
  Collider* own = object().collider();
  Collider* capsule = p->capsule();
  if (own && capsule) host().ignoreCollision(*own, *capsule);
}

void CarriedItem::PickUpItem(SceneObject* /*user*/) {
  // The use action may reach an item in the frame it appears, before its first-frame hook.
  Player* p = player.get();
  if (!p) p = findPlayer(host());
  take(p);

  const SceneObject* self = myTransform ? myTransform.get() : &object();
  PositionalSound s;
  s.clip = pickupSound;
  s.position = self->position();
  s.volume = kVolume;
  s.spatialBlend = kSpatialBlend;
  s.pitch = kPitch;
  s.minDistance = kMinDistance;
  s.maxDistance = kMaxDistance;
  host().playPositional(s);

  FreePooledObjects();
  destroy(object().ref());
}

void CarriedItem::FreePooledObjects() {
  SceneObject* pool = host().poolRoot();
  for (DecalMarker* d : object().getInChildren<DecalMarker>(true)) {
    // A marker that names no holder marks its own object; one whose holder is gone has nothing to free.
    SceneObject* holder = d->holder.isSet() ? d->holder.get() : &d->object();
    if (!holder) continue;
    holder->setParent(pool, true);
    holder->setActive(false);
  }
  for (ArrowProjectile* a : object().getInChildren<ArrowProjectile>(true)) {
    SceneObject& arrow = a->object();
    arrow.setParent(nullptr, true);
    if (Body* b = a->body()) b->setKinematic(false);
    if (Collider* box = a->box()) box->setTrigger(false);
    arrow.setTag("Usable");  // the player can take the arrow again
    a->falling = true;
  }
}

}  // namespace mk
