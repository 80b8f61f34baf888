/*
 * Reads a level value from one of two places: an nlohmann document when doc_ is set, otherwise a
 * simdjson element kept as raw bytes in text_. The kind tests and getters make that choice first,
 * then answer alike from either side. Nothing is copied until toJson, so the document or the
 * parsed text must outlive the value and the views taken from it. On the simdjson side the typed
 * getters do not check the kind, so callers ask isString, isNumber and the like first.
 */
#include "host/level/level_value.h"

#include "host/level/json_text.h"
#include "platform/field_codec.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <bit>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace mk {

using nlohmann::json;
using Type = simdjson::dom::element_type;

// std::bit_cast needs equal sizes and trivially copyable types, so a simdjson whose element no
// longer matches the two words of InText stops the build here.
static_assert(sizeof(simdjson::dom::element) == sizeof(LevelValue::InText) && std::is_trivially_copyable_v<simdjson::dom::element>,
              "a text's value is simdjson's element, copied as it is");

LevelValue textValue(simdjson::dom::element e) { return LevelValue(std::bit_cast<LevelValue::InText>(e)); }
simdjson::dom::element elementOf(const LevelValue& v) { return std::bit_cast<simdjson::dom::element>(v.inText()); }

namespace {
simdjson::dom::element el(const LevelValue& v) { return elementOf(v); }
}  // namespace

bool LevelValue::isNull() const { return doc_ ? doc_->is_null() : el(*this).type() == Type::NULL_VALUE; }
bool LevelValue::isBoolean() const { return doc_ ? doc_->is_boolean() : el(*this).type() == Type::BOOL; }
bool LevelValue::isString() const { return doc_ ? doc_->is_string() : el(*this).type() == Type::STRING; }
bool LevelValue::isArray() const { return doc_ ? doc_->is_array() : el(*this).type() == Type::ARRAY; }
bool LevelValue::isObject() const { return doc_ ? doc_->is_object() : el(*this).type() == Type::OBJECT; }
bool LevelValue::isNumber() const {
  if (doc_) return doc_->is_number();
  // simdjson gives an integer as INT64 when it fits and as UINT64 only above 9223372036854775807,
  // so a number can come as any of three types.
  const Type t = el(*this).type();
  return t == Type::INT64 || t == Type::UINT64 || t == Type::DOUBLE;
}

const char* LevelValue::kind() const {
  if (doc_) return kindOf(*doc_);
  // Said only in refusals: an empty value of the kind, in the words a document's value gets.
  using V = json::value_t;
  switch (el(*this).type()) {
    case Type::NULL_VALUE: return kindOf(json(V::null));
    case Type::BOOL: return kindOf(json(V::boolean));
    case Type::STRING: return kindOf(json(V::string));
    case Type::ARRAY: return kindOf(json(V::array));
    case Type::OBJECT: return kindOf(json(V::object));
    // Reached by the three number types, which share one wording.
    default: return kindOf(json(V::number_float));
  }
}

bool LevelValue::boolean() const { return doc_ ? doc_->get<bool>() : el(*this).get_bool().value_unsafe(); }

std::string_view LevelValue::string() const {
  return doc_ ? std::string_view(doc_->get_ref<const std::string&>()) : el(*this).get_string().value_unsafe();
}

namespace {
// A number of the text as the type asks for it, converted from what simdjson read it as.
template <class T>
T numberAs(simdjson::dom::element e) {
  // Converts straight from the stored type to T, so an integer read as a float is rounded once,
  // not first to a double. The default branch reads a double unchecked, so only numbers may come
  // here.
  switch (e.type()) {
    case Type::INT64: return static_cast<T>(e.get_int64().value_unsafe());
    case Type::UINT64: return static_cast<T>(e.get_uint64().value_unsafe());
    default: return static_cast<T>(e.get_double().value_unsafe());
  }
}
}  // namespace

double LevelValue::number() const { return doc_ ? doc_->get<double>() : numberAs<double>(el(*this)); }
float LevelValue::toFloat() const { return doc_ ? doc_->get<float>() : numberAs<float>(el(*this)); }

// isNumber comes first because number() must not see another kind. 1e39 is a number but lies above
// FLT_MAX, about 3.4e38, so it gives false.
bool LevelValue::fitsFloat() const { return isNumber() && std::abs(number()) <= FLT_MAX; }

std::size_t LevelValue::size() const {
  if (doc_) return doc_->size();
  const simdjson::dom::element e = el(*this);
  return e.type() == Type::ARRAY    ? simdjson::dom::array(e).size()
         : e.type() == Type::OBJECT ? simdjson::dom::object(e).size()
                                    : 1;
}

// The index must be below size(), as neither branch checks it. simdjson's at() walks from the
// array's start, so forEachItem is the better way through a long array.
LevelValue LevelValue::operator[](std::size_t i) const {
  if (doc_) return LevelValue((*doc_)[i]);
  return textValue(simdjson::dom::array(el(*this)).at(i).value_unsafe());
}

void LevelValue::eachItem(void (*visit)(void*, std::size_t, const LevelValue&), void* context) const {
  if (!isArray()) return;
  std::size_t i = 0;
  if (doc_) {
    for (const json& x : *doc_) visit(context, i++, LevelValue(x));
    return;
  }
  for (simdjson::dom::element x : simdjson::dom::array(el(*this))) visit(context, i++, textValue(x));
}

void LevelValue::eachMembers(void (*visit)(void*, std::span<const Member>), void* context) const {
  // A value that is not an object still gets one call, with no members, whereas eachItem makes no
  // call for a value that is not an array.
  if (!isObject()) return visit(context, {});
  // Objects of level data have a handful of keys: room for a few at hand, made as they come.
  constexpr std::size_t kFew = 16;
  alignas(Member) std::byte few[kFew * sizeof(Member)];
  std::unique_ptr<std::byte[]> many;
  const std::size_t n = size();
  std::byte* room = few;
  if (n > kFew) {
    many.reset(new std::byte[n * sizeof(Member)]);
    room = many.get();
  }
  // Members are made in place in raw bytes. They hold only views and pointers, so they need no
  // destructor calls, but the span given to visit ends with this call.
  Member* members = reinterpret_cast<Member*>(room);
  std::size_t count = 0;
  if (doc_) {
    for (auto it = doc_->begin(); it != doc_->end(); ++it) new (&members[count++]) Member{it.key(), LevelValue(*it)};
    return visit(context, {members, count});
  }
  // In key order, as a document keeps them; of a key given twice the last.
  for (auto [k, v] : simdjson::dom::object(el(*this))) new (&members[count++]) Member{k, textValue(v)};
  const auto byKey = [](const Member& a, const Member& b) { return a.key < b.key; };
  if (count <= kFew) {
    for (std::size_t i = 1; i < count; ++i)  // insertion: stable, and nothing to allocate
      for (std::size_t j = i; j > 0 && byKey(members[j], members[j - 1]); --j) std::swap(members[j], members[j - 1]);
  } else {
    std::stable_sort(members, members + count, byKey);  // an object of many keys is not sorted in n * n
  }
  // Equal keys now stand together in file order, so the last of each run is the value that counts:
  // b=1, a=2, b=3 sorts to a=2, b=1, b=3 and leaves a=2, b=3. This is why both sorts must be
  // stable.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (i + 1 == count || members[i + 1].key != members[i].key) members[kept++] = members[i];
  visit(context, {members, kept});
}

std::optional<LevelValue> LevelValue::find(std::string_view key) const {
  if (doc_) {
    const auto it = doc_->find(key);
    if (it == doc_->end()) return std::nullopt;
    return LevelValue(*it);
  }
  // nlohmann's find gives end() for a value that is not an object, so both sides answer nullopt
  // there.
  if (!isObject()) return std::nullopt;
  const auto found = lastMember(simdjson::dom::object(el(*this)), key);
  if (!found) return std::nullopt;
  return textValue(*found);
}

json LevelValue::toJson() const { return doc_ ? *doc_ : mk::toJson(el(*this)); }

}  // namespace mk
