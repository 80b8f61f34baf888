// A level file reads as the same document whichever parser read it: numbers keep their kind, a key
// given twice keeps its last value, and what the fast parser refuses is read or refused as before.
#include "host/level/game.h"
#include "host/level/json_file.h"
#include "host/level/top_keys.h"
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

// The keys at the top of a text, read without building it: every key in order, whatever the values
// hold (strings with brackets and escapes, nested keys of the same names), and where it is not an
// object or not JSON.
TEST(TopKeys, ReadsTheKeysAtTheTopOnly) {
  using Scan = TopKeyScan<TextSource>;
  struct Case {
    const char* text;
    Scan::Ended ended;
    const char* keys;
  };
  const std::vector<Case> cases = {
      {R"({"name": "a", "objects": [{"game": 1}], "x": "}]\"{", "n": -1.5e3, "t": true})", Scan::Ended::Object,
       "name objects x n t"},
      {R"(  { }  )", Scan::Ended::Object, ""},
      {R"({"a\"b": {"c": [[], {}]}})", Scan::Ended::Object, R"(a\"b)"},
      {R"([{"game": "g"}])", Scan::Ended::NotObject, ""},
      {R"("game")", Scan::Ended::NotObject, ""},
      {R"({"name": "a", "objects": [)", Scan::Ended::Broken, "name objects"},
      {R"({"name" "a"})", Scan::Ended::Broken, ""},
      {"", Scan::Ended::Broken, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextSource source{c.text};
    Scan scan(source);
    std::string keys;
    EXPECT_EQ(scan.scan([&](std::string_view k, bool) {
      keys += (keys.empty() ? "" : " ") + std::string(k);
      return true;
    }),
              c.ended);
    EXPECT_EQ(keys, c.keys);
  }
}

// A large scene or game of an unknown key at its top is refused by that key, as a small one is
// (its document is never built; that it then takes little memory is the benchmarks' to show).
TEST(TopKeys, ALargeFileOfAnUnknownKeyIsRefusedByIt) {
  const test::ScratchDir dir("mk_top_keys");
  std::string junk = R"({"name": "s", "objects": [], "junk": [)";
  while (junk.size() < (9u << 20)) junk += "[],";
  junk += "[]]}";
  std::ofstream(dir / "scene.json") << junk;
  std::ofstream(dir / "game.json") << R"({"name": "g", "scenes": ["scene.json"]})";
  try {
    loadGame(dir / "game.json");
    FAIL();
  } catch (const InputError& e) {
    EXPECT_EQ(e.pointer, "/junk");
    EXPECT_NE(std::string(e.what()).find("unknown key 'junk' (a scene has \"name\" and \"objects\")"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace mk
