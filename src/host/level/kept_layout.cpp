// The text is read a second time for where each value lies: neither JSON library at hand says it
// (nlohmann's SAX events carry no place, simdjson's on-demand raw text consumes what it returns).
#include "host/level/kept_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace mk {

namespace {

using Json = nlohmann::ordered_json;

struct Entry;

// A value of the text: where it lies, and for an object or array its entries.
struct Node {
  char kind = 0;  // '{', '[' or 0 for a string, number, boolean or null
  std::size_t begin = 0, end = 0;
  std::vector<Entry> entries;
};

struct Entry {
  std::size_t start = 0;  // an object's member: its key's opening quote; an array's item: the item
  std::string key;        // a member's key, decoded
  std::size_t keyEnd = 0;
  Node value;
};

// Where each value lies in a text nlohmann's parser has accepted.
class Places {
 public:
  explicit Places(std::string_view text) : t_(text) {}

  Node value() {
    space();
    Node n;
    n.begin = at_;
    const char c = at_ < t_.size() ? t_[at_] : '\0';
    if (c != '{' && c != '[') {
      if (c == '"') string();
      else
        while (at_ < t_.size() && std::string_view(" \t\r\n,:]}").find(t_[at_]) == std::string_view::npos) ++at_;
      n.end = at_;
      return n;
    }
    n.kind = c;
    const char close = c == '{' ? '}' : ']';
    ++at_;
    space();
    if (at_ < t_.size() && t_[at_] == close) {
      n.end = ++at_;
      return n;
    }
    for (;;) {
      space();
      Entry e;
      e.start = at_;
      if (c == '{') {
        string();
        e.keyEnd = at_;
        e.key = Json::parse(t_.substr(e.start, e.keyEnd - e.start)).get<std::string>();
        space();
        ++at_;  // the colon
      }
      e.value = value();
      n.entries.push_back(std::move(e));
      space();
      if (at_ < t_.size() && t_[at_] == ',') {
        ++at_;
        continue;
      }
      n.end = ++at_;  // the closing bracket
      return n;
    }
  }

 private:
  void space() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
  }
  void string() {
    for (++at_; at_ < t_.size() && t_[at_] != '"'; ++at_)
      if (t_[at_] == '\\') ++at_;
    ++at_;
  }
  std::string_view t_;
  std::size_t at_ = 0;
};

// The three shapes of a container the file may write differently.
enum Shape { kObject = 0, kScalars = 1, kNested = 2 };

Shape shapeOf(const Node& n) {
  if (n.kind == '{') return kObject;
  for (const Entry& e : n.entries)
    if (e.value.kind) return kNested;
  return kScalars;
}

Shape shapeOf(const Json& v) {
  if (v.is_object()) return kObject;
  for (const Json& x : v)
    if (x.is_structured()) return kNested;
  return kScalars;
}

// The most frequent of what was seen, or `fallback` when nothing was.
template <class T>
T mostSeen(const std::map<T, int>& seen, T fallback) {
  int best = 0;
  for (auto& [value, times] : seen)
    if (times > best) best = times, fallback = value;
  return fallback;
}

struct Edit {
  std::size_t begin, end;
  std::string text;
};

class Layout {
 public:
  Layout(std::string_view text, const Node& root) : t_(text) {
    if (t_.find("\r\n") != std::string_view::npos) nl_ = "\r\n";
    learn(root);
    for (int s = 0; s < 3; ++s) {
      expanded_[s] = mostSeen(expandedSeen_[s], false);
      pad_[s] = mostSeen(padSeen_[s], s != kScalars);
    }
    unit_ = mostSeen(unitSeen_, std::string("  "));
    colon_ = mostSeen(colonSeen_, std::string(": "));
    comma_ = mostSeen(commaSeen_, std::string(", "));
  }

  void patch(const Node& n, const Json& before, const Json& after, std::vector<Edit>& out) const {
    if (before == after) return;
    if (n.kind == '{' && before.is_object() && after.is_object()) return patchObject(n, before, after, out);
    if (n.kind == '[' && before.is_array() && after.is_array()) return patchArray(n, before, after, out);
    out.push_back({n.begin, n.end, render(after, lead(n.begin))});
  }

 private:
  // What the file does: each container's shape, spacing and indentation, and each member's colon.
  void learn(const Node& n) {
    if (!n.kind || n.entries.empty()) return;
    const Shape s = shapeOf(n);
    const bool expanded = breaks(n.begin + 1, n.entries.front().start);
    ++expandedSeen_[s][expanded];
    if (!expanded) ++padSeen_[s][t_[n.begin + 1] == ' '];
    if (expanded) {
      const std::string outer = lead(n.begin), inner = lead(n.entries.front().start);
      if (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0) ++unitSeen_[inner.substr(outer.size())];
    }
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
      const Entry& e = n.entries[i];
      if (n.kind == '{') ++colonSeen_[std::string(t_.substr(e.keyEnd, e.value.begin - e.keyEnd))];
      if (i > 0 && !breaks(n.entries[i - 1].value.end, e.start))
        ++commaSeen_[std::string(t_.substr(n.entries[i - 1].value.end, e.start - n.entries[i - 1].value.end))];
      learn(e.value);
    }
  }

  bool breaks(std::size_t from, std::size_t to) const { return t_.substr(from, to - from).find('\n') != std::string_view::npos; }

  std::size_t lineStart(std::size_t at) const {
    const std::size_t nl = at == 0 ? std::string_view::npos : t_.rfind('\n', at - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
  }
  // The blanks that begin the line `at` lies on.
  std::string lead(std::size_t at) const {
    const std::size_t from = lineStart(at);
    std::size_t to = from;
    while (to < t_.size() && (t_[to] == ' ' || t_[to] == '\t')) ++to;
    return std::string(t_.substr(from, to - from));
  }
  // Blanks that reach the column `at` stands in: a new entry lines up under its neighbour.
  std::string column(std::size_t at) const {
    std::string out;
    for (std::size_t i = lineStart(at); i < at; ++i) {
      const auto c = static_cast<unsigned char>(t_[i]);
      if (c == '\t') out += '\t';
      else if ((c & 0xC0) != 0x80) out += ' ';  // a character, not the tail of one
    }
    return out;
  }

  // A number the file would write: a whole number without a fraction, whatever it was computed as.
  static std::string scalar(const Json& v) {
    if (v.is_number_float()) {
      const double d = v.get<double>();
      if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15) return fmt::format("{}", static_cast<long long>(d));
    }
    return v.dump();
  }

  // A new value in the file's style, its lines (if it takes more than one) indented from `indent`.
  // `like` is a value of the file the new one stands beside (the item before it), whose layout it
  // follows where it has the same shape, part by part; the file's most common layout elsewhere.
  std::string render(const Json& v, const std::string& indent, const Node* like = nullptr) const {
    if (!v.is_structured()) return scalar(v);
    const char* brackets = v.is_object() ? "{}" : "[]";
    if (v.empty()) return brackets;
    if (like && (like->kind != brackets[0] || like->entries.empty())) like = nullptr;
    const Shape s = shapeOf(v);
    const bool expanded = like ? breaks(like->begin + 1, like->entries.front().start) : expanded_[s];
    const bool pad = like && !expanded ? t_[like->begin + 1] == ' ' : pad_[s];
    const std::string inner = expanded ? indent + unit_ : indent;
    std::string parts;
    const std::string between = expanded ? "," + nl_ + inner : comma_;
    std::size_t i = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++i) {
      if (i > 0) parts += between;
      const Node* part = nullptr;
      if (like && v.is_object()) {
        for (const Entry& e : like->entries)
          if (e.key == it.key()) part = &e.value;
      } else if (like) {
        part = &like->entries[std::min(i, like->entries.size() - 1)].value;
      }
      if (v.is_object()) parts += Json(it.key()).dump() + colon_;
      parts += render(*it, inner, part);
    }
    if (expanded) return brackets[0] + nl_ + inner + parts + nl_ + indent + brackets[1];
    const char* blank = pad ? " " : "";
    return brackets[0] + std::string(blank) + parts + blank + brackets[1];
  }

  bool multiline(const Node& n) const {
    if (breaks(n.begin + 1, n.entries.front().start)) return true;
    for (std::size_t k = 1; k < n.entries.size(); ++k)
      if (breaks(n.entries[k - 1].value.end, n.entries[k].start)) return true;
    return false;
  }

  std::string separator(const Node& n, std::size_t i) const {
    if (multiline(n)) return "," + nl_ + column(n.entries[i].start);
    for (std::size_t k = 1; k < n.entries.size(); ++k)
      return std::string(t_.substr(n.entries[k - 1].value.end, n.entries[k].start - n.entries[k - 1].value.end));
    return comma_;
  }

  std::string member(const Node& n, const std::string& key, const Json& v, const std::string& indent) const {
    const Entry& e = n.entries.front();
    const std::string colon(t_.substr(e.keyEnd, e.value.begin - e.keyEnd));
    return Json(key).dump() + colon + render(v, indent);
  }

  // What becomes of a container's entries: each kept (and patched) or cut out; new ones, already
  // written, go before the first kept one or after a kept one.
  struct Plan {
    std::vector<bool> keep;
    std::vector<std::vector<std::string>> after;  // by entry
    std::vector<std::string> leading;
  };

  template <class Patch>
  void carryOut(const Node& n, const Json& whole, const Plan& p, std::vector<Edit>& out, Patch&& patchEntry) const {
    const auto first = std::find(p.keep.begin(), p.keep.end(), true);
    if (first == p.keep.end()) {
      if (whole.empty()) out.push_back({n.begin + 1, n.end - 1, ""});
      else out.push_back({n.begin, n.end, render(whole, lead(n.begin))});
      return;
    }
    const auto s0 = static_cast<std::size_t>(first - p.keep.begin());
    if (s0 > 0) out.push_back({n.entries.front().start, n.entries[s0].start, ""});
    for (const std::string& x : p.leading) out.push_back({n.entries[s0].start, n.entries[s0].start, x + separator(n, s0)});
    for (std::size_t i = s0; i < n.entries.size(); ++i) {
      if (!p.keep[i]) {
        out.push_back({n.entries[i - 1].value.end, n.entries[i].value.end, ""});
        continue;
      }
      patchEntry(i);
      for (const std::string& x : p.after[i])
        out.push_back({n.entries[i].value.end, n.entries[i].value.end, separator(n, i) + x});
    }
  }

  // Where a new entry goes, the indentation its own lines start from.
  std::string indentAt(const Node& n, std::size_t i) const {
    return multiline(n) ? column(n.entries[i].start) : lead(n.entries[i].start);
  }

  void patchObject(const Node& n, const Json& before, const Json& after, std::vector<Edit>& out) const {
    if (n.entries.empty()) return out.push_back({n.begin, n.end, render(after, lead(n.begin))});
    Plan p{std::vector<bool>(n.entries.size()), std::vector<std::vector<std::string>>(n.entries.size()), {}};
    std::size_t lastKept = n.entries.size();
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
      p.keep[i] = after.contains(n.entries[i].key);
      if (p.keep[i]) lastKept = i;
    }
    if (lastKept < n.entries.size())
      for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key())) p.after[lastKept].push_back(member(n, it.key(), *it, indentAt(n, lastKept)));
    carryOut(n, after, p, out, [&](std::size_t i) {
      const Entry& e = n.entries[i];
      // A key given twice reads as its last value: the earlier ones stay as they are.
      for (std::size_t k = i + 1; k < n.entries.size(); ++k)
        if (n.entries[k].key == e.key) return;
      patch(e.value, before[e.key], after[e.key], out);
    });
  }

  // Which item of `after` each item of `before` became (-1: gone). Objects with ids are followed by
  // their id; arrays of one length item by item; others by what stayed equal, the rest in order.
  static std::vector<long> pairing(const Json& before, const Json& after) {
    const std::size_t n = before.size(), m = after.size();
    std::vector<long> to(n, -1);
    const auto hasId = [](const Json& x) { return x.is_object() && x.contains("id") && x["id"].is_string(); };
    const bool byId =
        n > 0 && m > 0 && std::all_of(before.begin(), before.end(), hasId) && std::all_of(after.begin(), after.end(), hasId);
    if (!byId && n == m) {
      for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<long>(i);
      return to;
    }
    const auto same = [&](std::size_t i, std::size_t j) {
      return byId ? before[i]["id"] == after[j]["id"] : before[i] == after[j];
    };
    // The same at both ends, then the longest run in common between them.
    std::size_t head = 0, tail = 0;
    while (head < n && head < m && same(head, head)) to[head] = static_cast<long>(head), ++head;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail)) {
      to[n - 1 - tail] = static_cast<long>(m - 1 - tail);
      ++tail;
    }
    const std::size_t a = n - head - tail, b = m - head - tail;
    std::vector<std::pair<std::size_t, std::size_t>> common;  // in order
    if (a > 0 && b > 0 && a * b <= 4'000'000) {
      std::vector<std::vector<unsigned>> len(a + 1, std::vector<unsigned>(b + 1, 0));
      for (std::size_t i = a; i-- > 0;)
        for (std::size_t j = b; j-- > 0;)
          len[i][j] = same(head + i, head + j) ? len[i + 1][j + 1] + 1 : std::max(len[i + 1][j], len[i][j + 1]);
      for (std::size_t i = 0, j = 0; i < a && j < b;) {
        if (same(head + i, head + j)) common.push_back({head + i++, head + j++});
        else if (len[i + 1][j] >= len[i][j + 1]) ++i;
        else ++j;
      }
    }
    // Between two items in common, what was there before becomes what is there now, in order.
    std::size_t i = head, j = head;
    common.push_back({n - tail, m - tail});
    for (auto [ci, cj] : common) {
      while (i < ci && j < cj) to[i++] = static_cast<long>(j++);
      i = ci, j = cj;
      if (ci < n - tail) to[i++] = static_cast<long>(j++);
    }
    return to;
  }

  void patchArray(const Node& n, const Json& before, const Json& after, std::vector<Edit>& out) const {
    if (n.entries.empty()) return out.push_back({n.begin, n.end, render(after, lead(n.begin))});
    const std::vector<long> to = pairing(before, after);
    Plan p{std::vector<bool>(n.entries.size()), std::vector<std::vector<std::string>>(n.entries.size()), {}};
    std::vector<bool> taken(after.size(), false);
    for (std::size_t i = 0; i < to.size(); ++i)
      if (to[i] >= 0) p.keep[i] = true, taken[static_cast<std::size_t>(to[i])] = true;
    // A new item goes after the kept item that comes before it now.
    long anchor = -1;
    for (std::size_t j = 0, i = 0; j < after.size(); ++j) {
      if (taken[j]) {
        while (i < to.size() && to[i] != static_cast<long>(j)) ++i;
        anchor = static_cast<long>(i);
        continue;
      }
      const std::size_t at = anchor < 0 ? static_cast<std::size_t>(std::find(p.keep.begin(), p.keep.end(), true) - p.keep.begin())
                                        : static_cast<std::size_t>(anchor);
      if (at >= n.entries.size()) continue;  // nothing kept: the whole array is written anew
      const std::string x = render(after[j], indentAt(n, at), &n.entries[at].value);
      if (anchor < 0) p.leading.push_back(x);
      else p.after[at].push_back(x);
    }
    carryOut(n, after, p, out,
             [&](std::size_t i) { patch(n.entries[i].value, before[i], after[static_cast<std::size_t>(to[i])], out); });
  }

  std::string_view t_;
  std::string nl_ = "\n";
  std::map<bool, int> expandedSeen_[3], padSeen_[3];
  std::map<std::string, int> unitSeen_, colonSeen_, commaSeen_;
  bool expanded_[3] = {}, pad_[3] = {};
  std::string unit_, colon_, comma_;
};

}  // namespace

std::string keepingLayout(std::string_view text, const Json& after) {
  Json before;
  try {
    before = Json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::invalid_argument(e.what());
  }
  if (before == after) return std::string(text);
  const Node root = Places(text).value();
  const Layout layout(text, root);
  std::vector<Edit> edits;
  layout.patch(root, before, after, edits);
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text.size() + 256);
  std::size_t at = 0;
  for (const Edit& e : edits) {
    out.append(text.substr(at, e.begin - at));
    out += e.text;
    at = e.end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace mk
