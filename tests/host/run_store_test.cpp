// The store both programs open: memory unless a file is named, the file checked before anything
// is opened and then taken with its journal.
#include "host/scenarios/run_store.h"

#include "host/io/input_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;
using mk::RunStore;
using mk::StoreChoice;

// Each test gets a new temporary folder, removed afterwards, so a test can tell from the folder
// alone whether a store file was created. The tests follow the order a program uses: constructing
// RunStore checks the choice and adds its paths to the taken list, open() opens the store, and
// attachTo() sets the run's options.
class RunStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs this writable string, and dir
    // is taken from it only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "mk-run-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(RunStoreTest, WithoutAFileTheValuesStayInMemoryAndTheOptionsAsTheyWere) {
  std::vector<fs::path> taken;
  RunStore stored(StoreChoice{}, taken, "the run");
  stored.open();
  mk::RunOptions options;
  stored.attachTo(options);
  stored.store().setInt("level", 3);
  EXPECT_EQ(stored.store().getInt("level"), 3);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(options.consent, nullptr);
  EXPECT_FALSE(options.beginFrame);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(RunStoreTest, AFileIsTakenWithItsJournalAndEachFrameIsOneTransaction) {
  const fs::path file = dir / "store.db";
  std::vector<fs::path> taken;
  RunStore stored({file.string(), true, false}, taken, "the run");
  // SQLite names its rollback journal by adding "-journal" to the file name, so both paths are
  // claimed.
  EXPECT_EQ(taken, (std::vector<fs::path>{file, file.string() + "-journal"}));
  EXPECT_FALSE(fs::exists(file)) << "nothing is opened before the outputs are checked";
  stored.open();
  mk::RunOptions options;
  stored.attachTo(options);
  ASSERT_NE(options.consent, nullptr);
  ASSERT_TRUE(options.beginFrame && options.endFrame);
  options.beginFrame();
  stored.store().setInt("level", 2);
  options.endFrame();
  // A second connection sees only committed data, so reading 2 while the first store is still open
  // shows that endFrame committed.
  EXPECT_EQ(mk::SqliteStore(file).getInt("level"), 2);
}

TEST_F(RunStoreTest, ABadChoiceIsRefusedBeforeAnythingIsOpened) {
  const fs::path input = dir / "scene.json";
  struct Case {
    const char* name;
    StoreChoice choice;
    const char* says;
  };
  const Case cases[] = {
      {"an empty name", {"", true, false}, "needs a file name (without --store the session keeps its values in memory)"},
      {"one of the inputs", {input.string(), true, false}, "the store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input is already in the list, which is what the second case collides with; a size still
    // at 1 shows that a refused choice adds nothing.
    std::vector<fs::path> taken{input};
    try {
      RunStore stored(c.choice, taken, "the session");
      // Reached only if the constructor does not throw; open() is never called here.
      ADD_FAILURE() << "not refused";
    } catch (const mk::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(taken.size(), 1u);
  }
  // scene.json is only a path and is never written, so an empty folder means no store was created.
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
