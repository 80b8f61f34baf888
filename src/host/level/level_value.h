#pragma once
// A value of level data, read where it lies: in a document (a tool's, the editor's) or in simdjson's
// document of a file's text (json_text.h makes those), so that one reader of each key serves both
// and a large scene's objects are never copied into documents of their own. It reads as nlohmann's
// parser would have given the value: integers from 0 up unsigned, an object's keys in their sorted
// order with the last of a key given twice.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mk {

class LevelValue {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): a document's value is read the same way.
  LevelValue(const nlohmann::json& v) : doc_(&v) {}

  bool isNull() const;
  bool isBoolean() const;
  bool isNumber() const;
  bool isString() const;
  bool isArray() const;
  bool isObject() const;
  // What it is, as refusals say it ("a string", "an array", ...).
  const char* kind() const;

  bool boolean() const;
  std::string_view string() const;  // a string's text
  double number() const;            // a number as a double
  float toFloat() const;            // a number as nlohmann's get<float> gives it
  bool fitsFloat() const;           // a number no larger than a float holds

  // An array's items.
  std::size_t size() const;
  LevelValue operator[](std::size_t i) const;
  template <class F>  // f(std::size_t index, const LevelValue& item)
  void forEachItem(F&& f) const {
    eachItem([](void* c, std::size_t i, const LevelValue& v) { (*static_cast<F*>(c))(i, v); }, &f);
  }

  // An object's members in key order, a key given twice once with its last value.
  struct Member;
  template <class F>  // f(std::span<const Member> members)
  void withMembers(F&& f) const {
    eachMembers([](void* c, std::span<const Member> m) { (*static_cast<F*>(c))(m); }, &f);
  }
  template <class F>  // f(std::string_view key, const LevelValue& value)
  void forEachMember(F&& f) const;
  std::optional<LevelValue> find(std::string_view key) const;

  // The value as a document of its own (for what reads documents, and for refusals that show it).
  nlohmann::json toJson() const;
  std::string dump() const { return toJson().dump(); }
  // The document the value lies in, or null when it lies in a text's document.
  const nlohmann::json* document() const { return doc_; }

  // simdjson's element, as json_text.h hands it over (its bytes: two words, trivially copied).
  struct InText {
    const void* doc;
    std::size_t index;
  };
  explicit LevelValue(InText e) : doc_(nullptr), text_(e) {}
  InText inText() const { return text_; }

 private:
  void eachItem(void (*visit)(void*, std::size_t, const LevelValue&), void* context) const;
  void eachMembers(void (*visit)(void*, std::span<const Member>), void* context) const;

  const nlohmann::json* doc_;
  InText text_{};
};

struct LevelValue::Member {
  std::string_view key;
  LevelValue value;
};

template <class F>
void LevelValue::forEachMember(F&& f) const {
  withMembers([&f](std::span<const Member> members) {
    for (const Member& m : members) f(m.key, m.value);
  });
}

}  // namespace mk
