// The demo's buttons read as a game's: every retained button and every button the GUI pass draws is
// captioned with words, never with an object's id (what the viewer shows for a button without a label).
#include "host/level/game.h"
#include "host/io/memory_store.h"
#include "host/scenarios/runner.h"
#include "host/level/scene.h"
#include "host/frame/world.h"
#include "platform/ui.h"
#include "viewer/looks.h"
#include "viewer/screen_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace mk::viewer {
namespace {

TEST(DemoCaptions, NoButtonIsCaptionedWithAnObjectId) {
  const auto game = loadGame(std::filesystem::path(MK_SOURCE_DIR) / "games/demo/game.json");
  const Looks looks(*game);
  int retained = 0, drawn = 0;
  for (const auto& scene : game->scenes) {
    Scenario s;
    mk::Run run;
    run.source = scene.name;
    run.game = game;
    run.scene = scene.name;
    run.until = 1.0;  // the first second of each scene, as the player first sees it
    s.runs.push_back(run);
    RunOptions o;
    bool looked = false;  // the scene's buttons: once, in its first frame
    o.afterFrame = [&](World& w) {
      if (w.activeSceneName() != scene.name) return false;  // a scene that moves on at once is done
      std::set<std::string> ids;
      forEachInTrees(w.roots(), [&](SceneObject& x) { ids.insert(x.id()); });
      // Panels not shown yet too: their buttons are captioned before anyone opens them.
      forEachInTrees(w.roots(), [&](SceneObject& x) {
        if (looked || !x.get<Button>()) return;
        ++retained;
        const SceneObject* caption = captionOf(x, looks, scene.name);
        ASSERT_TRUE(caption) << scene.name << ": button '" << x.id() << "' has no label: it would show its id";
        const std::string text = caption->get<Text>()->text();
        EXPECT_FALSE(text.empty()) << scene.name << ": button '" << x.id() << "' has an empty label";
        EXPECT_FALSE(ids.count(text)) << scene.name << ": button '" << x.id() << "' is captioned '" << text << "', an object's id";
      });
      looked = true;
      for (const auto& d : w.recorder().lastGui)
        if (d["kind"] == "button") {
          ++drawn;
          const std::string text = d["text"];
          EXPECT_FALSE(text.empty()) << scene.name << ": a GUI button without a caption";
          EXPECT_FALSE(ids.count(text)) << scene.name << ": the GUI button '" << text << "' is captioned with an object's id";
        }
      return true;
    };
    MemoryStore store;
    runScenario(s, store, o);
  }
  EXPECT_GT(retained, 20) << "the demo's panels and menus were looked at";
  EXPECT_GT(drawn, 0) << "the slide-show menu's GUI buttons were looked at";
}

}  // namespace
}  // namespace mk::viewer
