#pragma once
// The keys at the top of a JSON text, read a byte at a time with nothing kept but the key at hand:
// what a reader looks at before it builds anything of a large text (a file of an unknown key is
// refused before its document takes several times its size), and what `missionkit test` reads of a
// file to tell a scenario without reading it whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace mk {

// `Source` gives the text's bytes: `int operator()()` is the next one (0 to 255), or -1 at its end.
template <class Source>
class TopKeyScan {
 public:
  enum class Ended {
    Object,     // the object at the top closed: every key was seen
    NotObject,  // the text holds another value at its top
    Stopped,    // the caller stopped at a key
    Broken,     // not JSON (or cut short)
  };
  // Longer keys are handed on cut to this many bytes (no key a reader knows is as long).
  static constexpr std::size_t kKeyBytes = 64;

  explicit TopKeyScan(Source& source) : next_(source) {}

  // `key(name, escaped)` for each key at the top, in the text's order; false stops the scan. A key
  // with an escape in it is handed on as written (`escaped`), not decoded.
  template <class Key>
  Ended scan(Key&& key) {
    int c = blank();
    if (c != '{') return c < 0 ? Ended::Broken : Ended::NotObject;
    for (c = blank();; c = blank()) {
      if (c == '}') return Ended::Object;
      if (c != '"') return Ended::Broken;
      std::string name;
      bool escaped = false;
      for (c = get(); c != '"'; c = get()) {
        if (c < 0) return Ended::Broken;
        if (c == '\\') {
          escaped = true;
          if (name.size() < kKeyBytes) name += '\\';
          if ((c = get()) < 0) return Ended::Broken;
        }
        if (name.size() < kKeyBytes) name += static_cast<char>(c);
      }
      if (blank() != ':') return Ended::Broken;
      if (!key(std::string_view(name), escaped)) return Ended::Stopped;
      if (!skipValue()) return Ended::Broken;
      c = blank();
      if (c == '}') return Ended::Object;
      if (c != ',') return Ended::Broken;
    }
  }

 private:
  int get() {
    if (held_ >= 0) {
      const int c = held_;
      held_ = -1;
      return c;
    }
    return next_();
  }
  int blank() {
    int c = get();
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t') c = get();
    return c;
  }
  bool skipString() {
    for (int c = get(); c != '"'; c = get()) {
      if (c < 0) return false;
      if (c == '\\' && get() < 0) return false;
    }
    return true;
  }
  // One value, without looking into it past its brackets; the byte after a number or word is
  // given back.
  bool skipValue() {
    int c = blank();
    if (c == '"') return skipString();
    if (c != '{' && c != '[') {
      while (c >= 0 && c != ',' && c != '}' && c != ' ' && c != '\n' && c != '\r' && c != '\t') c = get();
      if (c < 0) return false;
      held_ = c;
      return true;
    }
    for (long depth = 1; depth > 0;) {
      c = get();
      if (c < 0) return false;
      if (c == '"' && !skipString()) return false;
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
    }
    return true;
  }

  Source& next_;
  int held_ = -1;
};

// The bytes of a text in memory, for TopKeyScan.
struct TextSource {
  std::string_view text;
  std::size_t at = 0;
  int operator()() { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; }
};

}  // namespace mk
