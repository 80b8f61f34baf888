// The schema that `missionkit schema` writes, checked with a real validator (Debian's python3-jsonschema):
// it takes every demo game, scene and scenario file and refuses a misspelt field and a wrong type, as
// the loader does.
#include "host/level/game.h"
#include "host/level/json_file.h"
#include "host/level/loader.h"
#include "host/scenarios/runner.h"
#include "host/reference/schema.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace mk {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& cmd, int& code) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int status = pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Schema, TakesTheDemoAndRefusesWhatTheLoaderRefuses) {
  const fs::path src = MK_SOURCE_DIR;
  int code = 0;
  if (run("/usr/bin/python3 -c 'import jsonschema'", code); code != 0)
    GTEST_FAIL() << "python3-jsonschema is missing: run scripts/setup.sh";
  const std::string schema = ::testing::TempDir() + "mk_schema.json";
  run(std::string(MK_MISSIONKIT) + " schema > " + schema, code);
  ASSERT_EQ(code, 0);

  std::string args;
  int good = 0;
  for (const char* dir : {"games/demo", "games/demo/scenes", "scenarios"})
    for (auto& e : fs::directory_iterator(src / dir))
      if (e.path().extension() == ".json") args += " good:" + e.path().string(), ++good;
  EXPECT_GT(good, 30);
  const char* broken[] = {"tests/fixtures/schema/misspelt_field.json", "tests/fixtures/schema/wrong_type.json",
                          "tests/fixtures/schema/misspelt_step.json", "tests/fixtures/schema/misspelt_operation.json",
                          "tests/fixtures/schema/misspelt_setting.json"};
  for (const char* b : broken) args += " bad:" + (src / b).string();
  const std::string out = run("/usr/bin/python3 " + (src / "tests/host/schema_check.py").string() + " " + schema + args, code);
  EXPECT_EQ(code, 0) << out;

  // The loader refuses the broken files as well: the schema says no more than level data does.
  EXPECT_THROW(checkScene(readJsonFile((src / broken[0]).string()), broken[0]), InputError);
  EXPECT_THROW(checkScene(readJsonFile((src / broken[1]).string()), broken[1]), InputError);
  EXPECT_THROW(loadScenario((src / broken[2]).string()), InputError);
  EXPECT_THROW(checkScene(readJsonFile((src / broken[3]).string()), broken[3]), InputError);
  EXPECT_THROW(loadGame((src / broken[4]).string()), InputError);
}

// One kind of file each: its root is that kind's definition.
TEST(Schema, OneKindOfFile) {
  for (auto& kind : schemaKinds()) {
    const auto s = levelDataSchema(kind);
    EXPECT_EQ(s["$ref"], "#/$defs/" + kind);
    EXPECT_TRUE(s["$defs"].contains(kind));
  }
  const auto all = levelDataSchema();
  EXPECT_EQ(all["$schema"], "https://json-schema.org/draft/2020-12/schema");
  const auto& door = all["$defs"]["class.DoorScript"];
  EXPECT_EQ(door["properties"]["doorOpenAngle"]["default"], 90.0);
  EXPECT_FALSE(door["properties"]["doorOpenAngle"]["description"].get<std::string>().empty());
  EXPECT_FALSE(door["properties"].contains("player")) << "a private field is no level data";
}

}  // namespace
}  // namespace mk
