#include "host/level/json_file.h"

#include "host/io/input_error.h"
#include "host/level/json_text.h"
#include "host/level/top_keys.h"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <new>

namespace mk {

using nlohmann::json;

namespace {

// Level data and scenarios are small; a file beyond this is refused before it is read.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
// Arrays and objects inside each other: deeper is refused before parsing, so that nothing that
// walks a document by recursion (copies, comparisons, the scene reader) can exhaust the stack.
constexpr int kMaxNesting = 128;

// Line and column of a byte offset, both from 1.
std::string lineAndColumn(const std::string& text, std::size_t byte) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return fmt::format("line {}, column {}", line, col);
}

// The first place where the text nests deeper than kMaxNesting, outside strings.
std::optional<std::size_t> tooDeep(const std::string& text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> unreadable(const std::filesystem::path& file) {
  if (file.empty()) return "a file path is needed, found an empty one";
  std::error_code ec;
  const auto st = std::filesystem::status(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fmt::format("cannot be read ({})", reasonOf(ec.value()));
  if (ec || !std::filesystem::exists(st)) return "cannot be read: there is no such file";
  if (std::filesystem::is_directory(st)) return "is a folder, not a file";
  if (!std::filesystem::is_regular_file(st)) return "is not a regular file";
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return fmt::format("cannot be read ({})", reasonOf(ec.value()));
  if (size > kMaxFileBytes)
    return fmt::format("is {} bytes, more than the {} a level or scenario file may hold", size, kMaxFileBytes);
  return std::nullopt;
}

namespace {

std::string readBoundedFile(const std::filesystem::path& file) {
  const std::string f = file.string();
  if (auto why = unreadable(file)) throw InputError(f.empty() ? "(empty path)" : f, "", *why);
  const auto size = std::filesystem::file_size(file);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError(f, "", fmt::format("cannot be read ({})", reasonOf(errno)));
  std::string text;
  // Room past the end for what simdjson reads beyond the last byte, so that it parses the text
  // where it lies instead of a padded copy.
  text.reserve(static_cast<std::size_t>(size) + simdjson::SIMDJSON_PADDING);
  text.resize(static_cast<std::size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

template <class Json>
Json readJson(const std::filesystem::path& file, const std::string& text) {
  if (const auto deep = tooDeep(text))
    throw InputError(file.string(), "",
                     fmt::format("nests arrays and objects more than {} deep ({})", kMaxNesting, lineAndColumn(text, *deep)));
  try {
    return Json::parse(text);
  } catch (const typename Json::parse_error& e) {
    throw InputError(file.string(), "", fmt::format("not valid JSON ({})", lineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1)));
  } catch (const typename Json::out_of_range& e) {
    // A number beyond what a double holds ("1e999"): the library names the number, not the place.
    std::string what = e.what();
    const auto open = what.find('\''), close = what.rfind('\'');
    const std::string number = open != std::string::npos && close > open ? what.substr(open + 1, close - open - 1) : "";
    const auto at = number.empty() ? std::string::npos : text.find(number);
    throw InputError(file.string(), "",
                     fmt::format("the number {} is too large{}", number.empty() ? "" : number,
                                 at == std::string::npos ? "" : " (" + lineAndColumn(text, at) + ")"));
  }
}

}  // namespace

// simdjson's document as nlohmann's: integers from 0 up as unsigned and below 0 as signed, as
// nlohmann's own parser gives them; a key given twice keeps its last value, as there.
json toJson(simdjson::dom::element e) {
  using Type = simdjson::dom::element_type;
  switch (e.type()) {
    case Type::ARRAY: {
      const simdjson::dom::array list(e);
      json out = json::array();
      auto& items = out.get_ref<json::array_t&>();
      items.reserve(list.size());
      for (simdjson::dom::element x : list) items.push_back(toJson(x));
      return out;
    }
    case Type::OBJECT: {
      json out = json::object();
      auto& members = out.get_ref<json::object_t&>();
      for (auto [k, v] : simdjson::dom::object(e)) members[std::string(k)] = toJson(v);
      return out;
    }
    case Type::INT64: {
      const std::int64_t i = e.get_int64().value_unsafe();
      return i >= 0 ? json(static_cast<std::uint64_t>(i)) : json(i);
    }
    case Type::UINT64: return json(e.get_uint64().value_unsafe());
    case Type::DOUBLE: return json(e.get_double().value_unsafe());
    case Type::STRING: return json(std::string(e.get_string().value_unsafe()));
    case Type::BOOL: return json(e.get_bool().value_unsafe());
    case Type::NULL_VALUE: return json(nullptr);
  }
  return json(nullptr);
}

json membersOf(simdjson::dom::object o, std::string_view leaveOut) {
  json out = json::object();
  auto& members = out.get_ref<json::object_t&>();
  for (auto [k, v] : o)
    if (leaveOut.empty() || k != leaveOut) members[std::string(k)] = toJson(v);
  return out;
}

std::optional<simdjson::dom::element> lastMember(simdjson::dom::object o, std::string_view key) {
  std::optional<simdjson::dom::element> found;
  for (auto [k, v] : o)
    if (k == key) found = v;
  return found;
}

bool parseFast(simdjson::dom::document& doc, const std::string& text, simdjson::dom::element& root) {
  // simdjson refuses what nests deeper than kMaxNesting itself (it counts an object's level one
  // deeper than tooDeep does: such a text is read again by nlohmann's parser, which accepts it).
  // Out of memory is said as such: read again by nlohmann's parser, the text would take several
  // times the memory that was not there.
  simdjson::dom::parser parser;  // its index of the text goes with it; the document stays
  if (const auto e = parser.allocate(text.size(), kMaxNesting); e != simdjson::SUCCESS) {
    if (e == simdjson::MEMALLOC) throw std::bad_alloc();
    return false;
  }
  const auto e = parser.parse_into_document(doc, text).get(root);
  if (e == simdjson::MEMALLOC) throw std::bad_alloc();
  return e == simdjson::SUCCESS;
}

namespace {

void walkLevelObjects(simdjson::dom::element list, const std::function<bool(std::string_view, bool)>& wanted,
                      const std::function<void(const json&)>& visit) {
  if (!list.is_array()) return;
  for (simdjson::dom::element e : simdjson::dom::array(list)) {
    if (!e.is_object()) continue;
    const simdjson::dom::object o(e);
    const auto id = lastMember(o, "id");
    const std::string_view idText = id && id->is_string() ? std::string_view(id->get_string().value_unsafe()) : std::string_view();
    if (wanted(idText, lastMember(o, "components").has_value())) visit(membersOf(o, "children"));
    if (const auto children = lastMember(o, "children")) walkLevelObjects(*children, wanted, visit);
  }
}

void walkLevelObjects(const json& list, const std::function<bool(std::string_view, bool)>& wanted,
                      const std::function<void(const json&)>& visit) {
  if (!list.is_array()) return;
  for (const json& o : list) {
    if (!o.is_object()) continue;
    const auto id = o.find("id");
    const std::string_view idText =
        id != o.end() && id->is_string() ? std::string_view(id->get_ref<const std::string&>()) : std::string_view();
    if (wanted(idText, o.contains("components"))) visit(o);
    if (const auto children = o.find("children"); children != o.end()) walkLevelObjects(*children, wanted, visit);
  }
}

}  // namespace

std::string readJsonText(const std::filesystem::path& file) { return readBoundedFile(file); }

// Level data is read by simdjson, several times faster than nlohmann's parser on large scenes, into
// the document the rest of the host reads. Whatever simdjson refuses (bad JSON, a number beyond a
// double or beyond 64 bits) is read again by nlohmann, which accepts what it accepts and words each
// refusal with its line and column.
namespace {

// A text this large has its top-level keys looked at before it is parsed: refused for one of them,
// it never costs its document (about ten times its size in simdjson's, far more in nlohmann's). A
// smaller one is looked at in its document, which is made at once anyway.
constexpr std::size_t kLookFirst = 8u << 20;

// The keys at the top of a large text, to `top`; nothing when the text is small, holds no object at
// its top, has a key with an escape or is no JSON (its parse says what is wrong).
void lookFirst(const std::string& text, const TopKeys& top) {
  if (!top || text.size() < kLookFirst) return;
  TextSource source{text};
  TopKeyScan scan(source);
  json keys = json::object();
  bool plain = true;
  const auto ended = scan.scan([&](std::string_view key, bool escaped) {
    plain = plain && !escaped;
    keys[std::string(key)] = nullptr;
    return true;
  });
  if (ended == TopKeyScan<TextSource>::Ended::Object && plain) top(keys);
}

}  // namespace

json parseJsonText(const std::string& text, const std::filesystem::path& file, const TopKeys& top) {
  lookFirst(text, top);
  simdjson::dom::document parsed;
  simdjson::dom::element doc;
  if (parseFast(parsed, text, doc)) {
    if (top && doc.is_object()) {
      json keys = json::object();
      for (auto [k, v] : simdjson::dom::object(doc)) keys[std::string(k)] = nullptr;
      top(keys);
    }
    return toJson(doc);
  }
  return readJson<json>(file, text);
}

std::optional<std::string> checkJsonText(const std::string& text, const std::filesystem::path& file, std::string_view key,
                                         ParsedText* keep, const TopKeys& top) {
  lookFirst(text, top);
  ParsedText own;
  ParsedText& parsed = keep ? *keep : own;
  simdjson::dom::element doc;
  if (parseFast(parsed.doc, text, doc)) {
    parsed.root = doc;
    if (!doc.is_object()) return std::nullopt;
    const auto v = lastMember(simdjson::dom::object(doc), key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string(v->get_string().value_unsafe());
  }
  const json read = readJson<json>(file, text);
  if (!read.is_object()) return std::nullopt;
  const auto v = read.find(key);
  if (v == read.end() || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

void forEachLevelObject(const std::string& text, const std::filesystem::path& file,
                        const std::function<bool(std::string_view id, bool hasComponents)>& wanted,
                        const std::function<void(const json& object)>& visit) {
  simdjson::dom::document parsed;
  simdjson::dom::element doc;
  if (parseFast(parsed, text, doc)) {
    if (!doc.is_object()) return;
    if (const auto objects = lastMember(simdjson::dom::object(doc), "objects")) walkLevelObjects(*objects, wanted, visit);
    return;
  }
  forEachLevelObject(readJson<json>(file, text), wanted, visit);
}

void forEachLevelObject(const json& scene, const std::function<bool(std::string_view id, bool hasComponents)>& wanted,
                        const std::function<void(const json& object)>& visit) {
  if (scene.is_object())
    if (const auto objects = scene.find("objects"); objects != scene.end()) walkLevelObjects(*objects, wanted, visit);
}

json readJsonFile(const std::filesystem::path& file, const TopKeys& top) {
  try {
    return parseJsonText(readBoundedFile(file), file, top);
  } catch (const std::bad_alloc&) {
    throw InputError(file.string(), "",
                     "cannot be read: the program ran out of memory (a limit such as ulimit -v, or the machine's)");
  }
}
nlohmann::ordered_json readOrderedJsonFile(const std::filesystem::path& file) {
  return readJson<nlohmann::ordered_json>(file, readBoundedFile(file));
}
nlohmann::ordered_json parseOrderedJsonText(const std::string& text, const std::filesystem::path& file) {
  return readJson<nlohmann::ordered_json>(file, text);
}

}  // namespace mk
