#include "host/io/terminal.h"

#include <fmt/format.h>

#include <iostream>
#include <streambuf>

#include <fcntl.h>
#include <unistd.h>

namespace mk {

namespace {

// Escapes C0 controls, DEL and the UTF-8 forms of the C1 controls (U+0080 to U+009F, among them
// the single-character CSI), byte by byte; the lead byte of a two-byte form waits for the next.
class Escaper {
 public:
  template <class Out>
  void put(unsigned char c, Out&& out) {
    if (lead_) {
      lead_ = false;
      if (c >= 0x80 && c <= 0x9f) return out(fmt::format("\\u{:04x}", c));
      out(std::string_view("\xc2", 1));
    }
    if (c == 0xc2) {
      lead_ = true;
      return;
    }
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return out(fmt::format("\\x{:02x}", c));
    const char ch = static_cast<char>(c);
    out(std::string_view(&ch, 1));
  }
  template <class Out>
  void end(Out&& out) {
    if (lead_) out(std::string_view("\xc2", 1));
    lead_ = false;
  }

 private:
  bool lead_ = false;
};

class EscapingBuffer final : public std::streambuf {
 public:
  explicit EscapingBuffer(std::streambuf* to) : to_(to) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    put(static_cast<unsigned char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) put(static_cast<unsigned char>(s[i]));
    return n;
  }
  int sync() override { return to_->pubsync(); }

 private:
  void put(unsigned char c) {
    escaper_.put(c, [this](std::string_view s) { to_->sputn(s.data(), static_cast<std::streamsize>(s.size())); });
  }
  std::streambuf* to_;
  Escaper escaper_;
};

}  // namespace

void openStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1) {
      // The lowest free descriptor is this one.
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != fd && opened >= 0) ::close(opened);
    }
}

void escapeStandardError() {
  // Never destroyed: whatever writes to std::cerr while the program ends still finds it.
  static auto* buffer = new EscapingBuffer(std::cerr.rdbuf());
  std::cerr.rdbuf(buffer);
}

std::string escapedForTerminal(std::string_view text) {
  std::string out;
  Escaper e;
  auto add = [&out](std::string_view s) { out += s; };
  for (char c : text) e.put(static_cast<unsigned char>(c), add);
  e.end(add);
  return out;
}

}  // namespace mk
