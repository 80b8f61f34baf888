// Registers every component class: the host's own types and each family of the game.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/declare.h"
#include "platform/player.h"
#include "platform/ui.h"
#include "platform/weapon.h"

namespace mk {

// Fills the one Registry with component classes, family by family. registerAllClasses passes the
// same Registry to the host's own list first and then to each game family in a fixed order. A
// family call names the group under which the classes added after it are filed, so it has to come
// before its add calls.
void registerMissions(Registry& r);
void registerInteractables(Registry& r);
void registerStory(Registry& r);
void registerLevelflow(Registry& r);
void registerMenus(Registry& r);
void registerAds(Registry& r);

static void registerHostClasses(Registry& r) {
  r.family("host", "The host's own components",
           "What the host itself provides to level data: UI texts, buttons and images, audio sources, animators and clip "
           "animations, and the player framework (the player, the main camera, enemies, the weapon, the object pool, decals, "
           "arrows). The "
           "game's classes find these on the objects their fields name.");
  r.add<Text>("Text", true);
  r.add<Button>("Button", true);
  r.add<Image>("Image", true);
  r.add<AudioSource>("AudioSource", true);
  r.add<Animator>("Animator", true);
  r.add<Animation>("Animation", true);
  r.add<Player>("Player", true);
  r.add<MainCamera>("MainCamera", true);
  r.add<Enemy>("Enemy", true);
  r.add<Weapon>("Weapon", true);
  r.add<ObjectPool>("ObjectPool", true);
  r.add<DecalMarker>("DecalMarker", true);
  r.add<ArrowProjectile>("ArrowProjectile", true);
  r.add<VolumeLog>("VolumeLog", true);
}

void registerAllClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registering starts, so a repeated call returns at once and no class is added a
  // second time. Tests and tools can therefore call this freely before they look up a class.
  done = true;
  Registry& r = Registry::instance();
  registerHostClasses(r);
  registerMissions(r);
  registerInteractables(r);
  registerStory(r);
  registerLevelflow(r);
  registerMenus(r);
  registerAds(r);
  r.family({}, {}, {});  // a class added later (a test's probe) is none of the game's
}

}  // namespace mk
