// What the level-data check says of the menus: every class placed by name is accepted, and a
// selectable level without slides is a warning naming its place, not a refusal.
#include "host/level/game.h"
#include "host/level/loader.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

nlohmann::json scene(const std::string& path) { return readJsonFile(std::string(MK_SOURCE_DIR) + "/" + path); }

TEST(MenusCheck, TheCatalogueOfEveryClassIsAcceptedWithoutWarnings) {
  std::vector<LevelWarning> warnings;
  EXPECT_NO_THROW(checkScene(scene("games/demo/scenes/menus_catalogue.json"), "menus_catalogue.json", &warnings));
  EXPECT_TRUE(warnings.empty());
}

TEST(MenusCheck, LevelsWithoutSlidesAreWarnedAboutAtTheirComponent) {
  std::vector<LevelWarning> warnings;
  ASSERT_NO_THROW(checkScene(scene("tests/menus/fixtures/no_slides.json"), "no_slides.json", &warnings));
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].pointer, "/objects/0/components/0");
  EXPECT_EQ(warnings[0].reason, "level 1 ('level5') has no pictures in imageClass/1/imageSlides: its scene loads without slides");
  EXPECT_EQ(warnings[1].reason, "level 2 ('level8') has no entry in imageClass: its scene loads without slides");
  EXPECT_EQ(warnings[2].pointer, "/objects/1/components/0");
  EXPECT_EQ(warnings[2].reason, "the last-level slide show (level 0) has no entry in imageClass: its scene loads without slides");
  EXPECT_EQ(warnings[2].file, "no_slides.json");
}

}  // namespace
}  // namespace mk
