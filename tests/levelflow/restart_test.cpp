// Progress kept in a store file outlives the program: a second process sees what the first unlocked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int missionkit(const std::string& args) {
  const std::string cmd = std::string("cd ") + MK_SOURCE_DIR + " && " + MK_MISSIONKIT + " " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProgressStore, TwoRunsThenASecondProcessOverOneStoreFile) {
  const auto file = std::filesystem::temp_directory_path() / ("levelflow_" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(file);
  EXPECT_EQ(missionkit("run scenarios/levelflow_restart.json --store " + file.string()), 0);
  EXPECT_EQ(missionkit("run tests/levelflow/fixtures/after_restart.json --store " + file.string()), 0);
  std::filesystem::remove(file);
}

}  // namespace
