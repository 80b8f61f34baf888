// A file changed as its author would change it by hand: only what changed is rewritten, in place;
// what goes is cut out with its comma; what is new is written in the file's own layout.
#include "host/level/kept_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace mk {
namespace {

using nlohmann::ordered_json;

// Runs keepingLayout over a table of JSON texts and compares its output byte for byte. Each row
// pairs a text with the value it should come to hold and the exact text wanted, and one
// parameterized test takes the rows one at a time. That test also parses the result back, so the
// text must mean the wanted value as well as look right, and feeds each text its own value to show
// that nothing moves. A separate test covers a text that does not parse.
struct Case {
  // Goes unchanged into the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // Owns its text: a row may be built by crlf(), whose result is a temporary that a plain pointer
  // would outlive.
  std::string before;
  const char* after;  // the value wanted, as JSON
  std::string want;   // the text wanted
};

// Puts a carriage return before each line feed: "a\nb" of three characters becomes four. The input
// must have bare line feeds, since an existing "\r\n" would come out as "\r\r\n".
std::string crlf(std::string s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The same change in files of three layouts: the crate moved, a component added to the sign, the
// object "gone" removed and a barrel added.
constexpr const char* kChange = R"({"name": "s", "objects": [
  {"id": "crate", "position": [3, 2.5, 0], "collider": {"box": [1, 1, 1]}},
  {"id": "sign", "components": [{"type": "Text", "text": "hello"}, {"type": "AudioSource"}]},
  {"id": "barrel", "position": [1.0, 0.0, 5.0], "collider": {"sphere": 0.5}}]})";

// The first three rows share kChange, so only the layout differs: the new barrel's position stays
// on one line in the first and takes a line for each number in the second. Later rows hold one
// edge case each. When {"a": 1, "a": 2} must become {"a": 3}, the second "a" is rewritten, because
// that is the one a parser keeps.
const Case kCases[] = {
    {"ExpandedObjectsAndArraysOfNumbersOnOneLine",
     R"({
  "name": "s",
  "objects": [
    {
      "id": "crate",
      "position": [0, 2.50, 0],
      "collider": { "box": [1, 1, 1] }
    },

    {
      "id": "sign",
      "components": [
        { "type": "Text", "text": "hello" }
      ]
    },
    {
      "id": "gone",
      "tag": "Usable"
    }
  ]
}
)",
     kChange,
     R"({
  "name": "s",
  "objects": [
    {
      "id": "crate",
      "position": [3, 2.50, 0],
      "collider": { "box": [1, 1, 1] }
    },

    {
      "id": "sign",
      "components": [
        { "type": "Text", "text": "hello" },
        { "type": "AudioSource" }
      ]
    },
    {
      "id": "barrel",
      "position": [1, 0, 5],
      "collider": {
        "sphere": 0.5
      }
    }
  ]
}
)"},
    {"TabsAndNoBlankAfterTheColon",
     "{\n\t\"name\":\"s\",\n\t\"objects\":[\n\t\t{\n\t\t\t\"id\":\"crate\",\n\t\t\t\"position\":[\n\t\t\t\t0,\n\t\t\t\t2.5,"
     "\n\t\t\t\t0\n\t\t\t],\n"
     "\t\t\t\"collider\":{\n\t\t\t\t\"box\":[\n\t\t\t\t\t1,\n\t\t\t\t\t1,\n\t\t\t\t\t1\n\t\t\t\t]\n\t\t\t}\n\t\t},\n\t\t{"
     "\n\t\t\t\"id\":\"sign\",\n"
     "\t\t\t\"components\":[\n\t\t\t\t{\n\t\t\t\t\t\"type\":\"Text\",\n\t\t\t\t\t\"text\":\"hello\"\n\t\t\t\t}\n\t\t\t]\n\t\t},\n"
     "\t\t{\n\t\t\t\"id\":\"gone\",\n\t\t\t\"tag\":\"Usable\"\n\t\t}\n\t]\n}",
     kChange,
     "{\n\t\"name\":\"s\",\n\t\"objects\":[\n\t\t{\n\t\t\t\"id\":\"crate\",\n\t\t\t\"position\":[\n\t\t\t\t3,\n\t\t\t\t2.5,"
     "\n\t\t\t\t0\n\t\t\t],\n"
     "\t\t\t\"collider\":{\n\t\t\t\t\"box\":[\n\t\t\t\t\t1,\n\t\t\t\t\t1,\n\t\t\t\t\t1\n\t\t\t\t]\n\t\t\t}\n\t\t},\n\t\t{"
     "\n\t\t\t\"id\":\"sign\",\n"
     "\t\t\t\"components\":[\n\t\t\t\t{\n\t\t\t\t\t\"type\":\"Text\",\n\t\t\t\t\t\"text\":\"hello\"\n\t\t\t\t},\n\t\t\t\t{\n"
     "\t\t\t\t\t\"type\":\"AudioSource\"\n\t\t\t\t}\n\t\t\t]\n\t\t},\n\t\t{\n\t\t\t\"id\":\"barrel\",\n\t\t\t\"position\":["
     "\n\t\t\t\t1,\n"
     "\t\t\t\t0,\n\t\t\t\t5\n\t\t\t],\n\t\t\t\"collider\":{\n\t\t\t\t\"sphere\":0.5\n\t\t\t}\n\t\t}\n\t]\n}"},
    {"CompactOnOneLineWithWindowsLineEnds",
     crlf("{\"name\":\"s\",\"objects\":[{\"id\":\"crate\",\"position\":[0,2.5,0],\"collider\":{\"box\":[1,1,1]}},\n"
          "{\"id\":\"sign\",\"components\":[{\"type\":\"Text\",\"text\":\"hello\"}]},\n{\"id\":\"gone\",\"tag\":\"Usable\"}]}\n"),
     kChange,
     crlf("{\"name\":\"s\",\"objects\":[{\"id\":\"crate\",\"position\":[3,2.5,0],\"collider\":{\"box\":[1,1,1]}},\n"
          "{\"id\":\"sign\",\"components\":[{\"type\":\"Text\",\"text\":\"hello\"},{\"type\":\"AudioSource\"}]},\n"
          "{\"id\":\"barrel\",\"position\":[1,0,5],\"collider\":{\"sphere\":0.5}}]}\n")},
    // What changed is spelled as the writer gives it; whole numbers without a fraction.
    {"ANumberThatDidNotChangeKeepsItsSpelling", R"({"a": 1.50, "b": 7, "c": 1e2})", R"({"a": 1.5, "b": 8.0, "c": 100})",
     R"({"a": 1.50, "b": 8, "c": 1e2})"},
    {"AKeyAddedToAnObjectOnOneLine", R"({ "id": "t", "tag": "X" })", R"({"id": "t", "tag": "X", "active": false})",
     R"({ "id": "t", "tag": "X", "active": false })"},
    {"AKeyAddedUnderItsNeighboursColumn", "{ \"id\": \"t\",\n  \"tag\": \"X\" }", R"({"id": "t", "tag": "X", "active": false})",
     "{ \"id\": \"t\",\n  \"tag\": \"X\",\n  \"active\": false }"},
    {"TheFirstKeyRemoved", "{\n  \"a\": 1,\n  \"b\": 2\n}", R"({"b": 2})", "{\n  \"b\": 2\n}"},
    {"TheLastKeyRemoved", "{\n  \"a\": 1,\n  \"b\": 2\n}", R"({"a": 1})", "{\n  \"a\": 1\n}"},
    {"EveryItemRemoved", R"({ "c": [ 1, 2 ] })", R"({"c": []})", R"({ "c": [] })"},
    {"AnEmptyArrayFilled", R"({ "c": [], "d": [ { "x": 1 } ] })", R"({"c": [{"type": "Text"}], "d": [{"x": 1}]})",
     R"({ "c": [ { "type": "Text" } ], "d": [ { "x": 1 } ] })"},
    {"AComponentPutBetweenTwo", "{ \"components\": [ { \"type\": \"Text\" },\n                  { \"type\": \"Button\" } ] }",
     R"({"components": [{"type": "Text"}, {"type": "Image"}, {"type": "Button"}]})",
     "{ \"components\": [ { \"type\": \"Text\" },\n                  { \"type\": \"Image\" },\n                  { \"type\": "
     "\"Button\" } ] }"},
    {"ObjectsFollowedByTheirIds", R"([ {"id": "a"}, {"id": "b", "v": 1}, {"id": "c"} ])", R"([{"id": "a"}, {"id": "b", "v": 2}])",
     R"([ {"id": "a"}, {"id": "b", "v": 2} ])"},
    {"AnEscapedKeyMatchesItsText", R"({ "\u00e9t\u00e9": 1, "x": 2 })", R"({"été": 5, "x": 2})",
     R"({ "\u00e9t\u00e9": 5, "x": 2 })"},
    {"AKeyGivenTwiceChangesWhereItIsRead", R"({"a": 1, "a": 2})", R"({"a": 3})", R"({"a": 1, "a": 3})"},
    {"AValueThatBecomesAnObject", R"({ "a": 1, "b": { "c": 2 } })", R"({"a": {"b": [1, 2]}, "b": {"c": 2}})",
     R"({ "a": { "b": [1, 2] }, "b": { "c": 2 } })"},
};

class KeptLayout : public ::testing::TestWithParam<Case> {};

TEST_P(KeptLayout, ChangesOnlyWhatChanged) {
  const Case& c = GetParam();
  // Ordered, so that new keys keep the place the row gives them. A sorting json would put "active"
  // before "id" and "tag", and the rows that append it could not be stated.
  const ordered_json after = ordered_json::parse(c.after);
  const std::string got = keepingLayout(c.before, after);
  EXPECT_EQ(got, c.want);
  // Numbers compare by value here, so the barrel's 1.0 matches the 1 written for it. Key order
  // does count between ordered documents, so a key written in the wrong place fails here too.
  EXPECT_EQ(ordered_json::parse(got), after);
  // Spelling that parsing loses must survive: 1.50 and 1e2, blank lines, and the first of two
  // equal keys, which the parsed value no longer holds.
  EXPECT_EQ(keepingLayout(c.before, ordered_json::parse(c.before)), c.before) << "no change, the same bytes";
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeptLayout, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(KeptLayoutRefusal, ATextThatIsNoJsonIsRefused) {
  // The value passed is a valid empty object, so only the text, cut off after its colon, can be
  // the cause. The type matters: nlohmann's own parse_error is not a std::invalid_argument, so
  // letting it escape would fail this test.
  EXPECT_THROW(keepingLayout("{\"a\": ", ordered_json::object()), std::invalid_argument);
}

}  // namespace
}  // namespace mk
