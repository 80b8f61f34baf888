// A level file reads as the same document whichever parser read it: numbers keep their kind, a key
// given twice keeps its last value, and what the fast parser refuses is read or refused as before.
#include "host/game.h"
#include "host/json_file.h"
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

}  // namespace
}  // namespace mk
