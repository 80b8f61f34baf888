// A value of level data reads the same from a document and from simdjson's document of its text:
// kinds, numbers as nlohmann gives them, an object's keys in order with the last of a key given twice.
#include "host/level/json_text.h"
#include "host/level/level_value.h"

#include <gtest/gtest.h>

#include <string>

namespace mk {
namespace {

// What a reader sees of a value, written out: its kind, and what it holds, members and items too.
std::string seen(const LevelValue& v) {
  std::string out = v.kind();
  if (v.isBoolean()) out += v.boolean() ? " true" : " false";
  if (v.isString()) out += " '" + std::string(v.string()) + "'";
  if (v.isNumber())
    out += " " + std::to_string(v.number()) + (v.fitsFloat() ? " float " + std::to_string(v.toFloat()) : " too large");
  if (v.isArray()) {
    out += " [" + std::to_string(v.size()) + ":";
    v.forEachItem([&](std::size_t i, const LevelValue& x) { out += " " + std::to_string(i) + "=" + seen(x) + " | " + seen(v[i]); });
    out += "]";
  }
  if (v.isObject()) {
    out += " {";
    v.forEachMember([&](std::string_view k, const LevelValue& x) {
      out += " " + std::string(k) + "=" + seen(x);
      const auto found = v.find(k);
      out += found ? " found " + seen(*found) : " not found";
    });
    out += v.find("absent") ? " absent found" : "";
    out += "}";
  }
  return out + " dump " + v.dump();
}

// More keys than an object of level data has at hand, out of order, one of them given twice.
const std::string& manyKeys() {
  static const std::string text = [] {
    std::string t = R"({"k20": "first")";
    for (int i = 40; i > 0; --i) t += ", \"k" + std::to_string(i) + "\": " + std::to_string(i);
    return t + "}";
  }();
  return text;
}

TEST(LevelValue, ReadsTheTextAsItsDocument) {
  for (const char* text :
       {R"({"b": 1, "a": -2, "c": 1.5, "k": "x", "k": "last", "n": null, "t": true, "f": false})",
        R"({"z": {"y": [1, {"q": 1e39, "p": 18446744073709551615}], "x": "caf\u00e9"}, "": [], "a": {}})",
        R"([3, "three", [[]], {"id": "o1", "tag": "Flesh", "id": "o2"}])", R"("alone")", "7", manyKeys().c_str()}) {
    simdjson::dom::document doc;
    simdjson::dom::element root;
    ASSERT_TRUE(parseFast(doc, text, root)) << text;
    const nlohmann::json document = nlohmann::json::parse(text);
    EXPECT_EQ(seen(textValue(root)), seen(LevelValue(document))) << text;
    EXPECT_EQ(textValue(root).toJson(), document) << text;
  }
}

}  // namespace
}  // namespace mk
