// A level file reads as the same document whichever parser read it: numbers keep their kind, a key
// given twice keeps its last value, and what the fast parser refuses is read or refused as before.
#include "host/level/game.h"
#include "host/level/json_file.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mk {
namespace {

TEST(JsonFile, ReadsTheDocumentNlohmannWould) {
  const test::ScratchDir dir("mk_json_file");
  const auto file = dir / "level.json";
  for (const char* text : {R"({"a": 1, "b": -1, "c": 1.5, "d": 1e2, "e": -0, "f": 18446744073709551615})",
                           R"({"k": 1, "k": 2, "s": "caf\u00e9 \"x\" \u0000 end", "n": null, "t": [true, false, []]})",
                           R"([123456789012345678901234567890, {"deep": {"er": [{}]}}])"}) {
    std::ofstream(file) << text;
    const nlohmann::json read = readJsonFile(file), expected = nlohmann::json::parse(text);
    EXPECT_EQ(read, expected) << text;
    EXPECT_EQ(read.dump(), expected.dump()) << text;  // integers as integers, unsigned as unsigned
  }
  std::ofstream(file) << "{\"a\": [1, 2,]\n}";
  try {
    readJsonFile(file);
    FAIL();
  } catch (const InputError& e) {
    EXPECT_NE(e.reason.find("not valid JSON (line 1, column"), std::string::npos) << e.what();
  }
}

// Nested as deep as the bound, a text reads as nlohmann reads it, objects or arrays (simdjson
// counts an object's level one deeper and leaves such a text to nlohmann); one deeper is refused.
TEST(JsonFile, NestsAsDeepAsTheBoundAndNoDeeper) {
  const auto file = std::filesystem::temp_directory_path() / "mk_json_file_depth_test.json";
  for (const bool objects : {false, true})
    for (const int depth : {128, 129}) {
      std::string text;
      for (int i = 0; i < depth; ++i) text += objects ? "{\"k\": " : "[";
      text += "1";
      for (int i = 0; i < depth; ++i) text += objects ? "}" : "]";
      std::ofstream(file) << text;
      if (depth <= 128) {
        EXPECT_EQ(readJsonFile(file), nlohmann::json::parse(text)) << depth;
        continue;
      }
      try {
        readJsonFile(file);
        FAIL() << depth;
      } catch (const InputError& e) {
        EXPECT_NE(e.reason.find("more than 128 deep"), std::string::npos) << e.what();
      }
    }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace mk
