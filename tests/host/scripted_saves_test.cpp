// Scripted saves write where the command says: under --save-to's folder, or over the game's files
// only with --save-in-place; a scenario that saves without either is refused before it runs. And
// playing the project's own scenarios leaves every file of the games as it was.
#include "tests/support/scratch.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace mk {
namespace {

namespace fs = std::filesystem;
using test::missionkit;

std::string bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every file under a folder, by its path there, with its bytes.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = bytes(e.path());
  return out;
}

class ScriptedSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(MK_SOURCE_DIR) / "tests/fixtures/saving_game", dir_.path(), fs::copy_options::recursive);
  }
  fs::path at(const char* p) const { return dir_ / p; }
  const test::ScratchDir dir_{"mk_scripted_saves"};
};

TEST_F(ScriptedSaves, ASaveWithoutSayingWhereIsRefusedBeforeTheRun) {
  const auto before = contents(dir_.path());
  const auto r = missionkit("run " + at("scenarios/move_and_save.json").string());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("move_and_save.json at /steps/1/save: a \"save\" step writes the scene it edits: give --save-to DIR"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("--save-in-place"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("expectations"), std::string::npos) << "nothing ran: " << r.output;
  EXPECT_EQ(contents(dir_.path()), before);
}

TEST_F(ScriptedSaves, SaveToWritesUnderTheFolderAndLeavesTheGameAsItWas) {
  const auto before = contents(dir_.path());
  const auto r = missionkit("run " + at("scenarios/move_and_save.json").string() + " --save-to " + at("out").string());
  ASSERT_EQ(r.code, 0) << r.output;
  auto after = contents(dir_.path());
  const std::string saved = after.at("out/scenes/yard.json");
  after.erase("out/scenes/yard.json");
  EXPECT_EQ(after, before) << "the game's files are as they were";
  // The saved scene is the game's file with the crate's position changed, nothing else.
  std::string want = before.at("scenes/yard.json");
  want.replace(want.find("[0, 0.5, 4]"), 11, "[2, 0.5, 4]");
  EXPECT_EQ(saved, want);
}

TEST_F(ScriptedSaves, SaveToTheGamesOwnFolderIsRefusedAndSaveInPlaceWritesOverIt) {
  const auto before = contents(dir_.path());
  auto r = missionkit("run " + at("scenarios/move_and_save.json").string() + " --save-to " + dir_.path().string());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("is the folder of the game 'Saving'"), std::string::npos) << r.output;
  EXPECT_EQ(contents(dir_.path()), before);
  r = missionkit("run " + at("scenarios/move_and_save.json").string() + " --save-in-place");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(bytes(at("scenes/yard.json")), before.at("scenes/yard.json"));
  EXPECT_NE(bytes(at("scenes/yard.json")).find("\"position\": [2, 0.5, 4]"), std::string::npos);
}

TEST_F(ScriptedSaves, TestPassesWhereToSaveToEachFile) {
  auto r = missionkit("test -q " + at("scenarios").string());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("--save-to DIR"), std::string::npos) << r.output;
  r = missionkit("test -q " + at("scenarios").string() + " --save-to " + at("out").string());
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::exists(at("out/move_and_save-1/scenes/yard.json"))) << r.output;
}

// The project's own scenarios, as CI plays them, change no file of the games they play.
TEST(ScenariosFolder, TestingItLeavesEveryGameFileUnchanged) {
  const fs::path games = fs::path(MK_SOURCE_DIR) / "games";
  const auto before = contents(games);
  const auto r = missionkit("test -q -j 4 scenarios");
  EXPECT_EQ(r.code, 0) << r.output;
  const auto after = contents(games);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [file, text] : before) EXPECT_TRUE(after.at(file) == text) << "games/" << file << " changed";
}

}  // namespace
}  // namespace mk
