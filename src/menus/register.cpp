// Registers the component classes of this folder.
#include "menus/pause_screens.h"
#include "menus/slide_show_menus.h"
#include "menus/title_screen.h"
#include "platform/declare.h"

namespace mk {

// The strings are the type names that scene data uses, as in "type": "PauseMenu" or the call
// "PauseMenu.ResumeGame", so changing one here breaks the scenes that name it.
void registerMenus(Registry& r) {
  r.family("menus", "Menus and screens",
           "The slide-show main menus that list the unlocked levels and play a level's slides before loading it, the title "
           "screen and its buttons, and the pause and mission-failed screens of each level.");
  // These four share one template and differ in the scene that last-level mode loads, so each
  // needs a type of its own to register.
  r.add<MenuManagerFirst>("MenuManagerFirst");
  r.add<MenuManager4First>("MenuManager4First");
  r.add<MenuManager7First>("MenuManager7First");
  r.add<MenuManagerLast>("MenuManagerLast");
  r.add<MainMenuCorvel>("MainMenuCorvel");
  r.add<JustPlay>("JustPlay");
  r.add<BackButton>("BackButton");
  r.add<NextSlideButton>("NextSlideButton");
  r.add<MoreGames>("MoreGames");
  r.add<PrivacyPolicy>("PrivacyPolicy");
  r.add<mouseUnlock>("mouseUnlock");
  r.add<PauseMenu>("PauseMenu");
  r.add<PauseScript>("PauseScript");
  r.add<MissionFailedNew>("MissionFailedNew");
}

}  // namespace mk
