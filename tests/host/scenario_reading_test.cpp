// Reading a scenario: the games its runs name.
#include "host/runner.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mk {
namespace {

// Runs that name one game, in one file or through included files, play one reading of it: the
// game's scenes are read and checked once for the whole scenario.
TEST(ScenarioReading, RunsOfOneGameShareOneReadingOfIt) {
  const Scenario s = loadScenario(std::filesystem::path(MK_SOURCE_DIR) / "scenarios/demo.json");
  ASSERT_GT(s.runs.size(), 2u);
  for (const mk::Run& r : s.runs) EXPECT_EQ(r.game.get(), s.runs.front().game.get()) << r.source;
}

}  // namespace
}  // namespace mk
