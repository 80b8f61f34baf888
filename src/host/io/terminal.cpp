#include "host/io/terminal.h"

#include "host/io/leaving.h"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include <fcntl.h>
#include <unistd.h>

namespace mk {

namespace {

// Escapes what a terminal would act on or cannot show: the C0 controls (but newline and tab) and DEL
// as \xNN, the C1 controls in their UTF-8 form (U+0080 to U+009F, among them the one-character CSI)
// as \u00NN, and every byte that is not part of well-formed UTF-8 (a Latin-1 file name) as \xNN.
// Without `controls` only the bytes that are not text are escaped. Byte by byte: a sequence's first
// bytes wait for the rest.
class Escaper {
 public:
  explicit Escaper(bool controls = true) : controls_(controls) {}

  template <class Out>
  void put(unsigned char c, Out&& out) {
    if (need_ > 0) {
      if (continues(c)) {
        held_[have_++] = static_cast<char>(c);
        if (--need_ == 0) complete(out);
        return;
      }
      spill(out);  // the sequence broke off: its bytes were not text
    }
    if (c < 0x80) {
      if (controls_ && ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)) return out(fmt::format("\\x{:02x}", c));
      const char ch = static_cast<char>(c);
      return out(std::string_view(&ch, 1));
    }
    const int more = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : 0;
    if (more == 0) return out(fmt::format("\\x{:02x}", c));
    held_[0] = static_cast<char>(c);
    have_ = 1;
    need_ = more;
  }
  template <class Out>
  void end(Out&& out) {
    if (need_ > 0) spill(out);
  }

 private:
  // The second byte has narrower ranges after some first bytes: no overlong form, no surrogate,
  // nothing past U+10FFFF.
  bool continues(unsigned char c) const {
    if (c < 0x80 || c > 0xbf) return false;
    if (have_ != 1) return true;
    switch (static_cast<unsigned char>(held_[0])) {
      case 0xe0: return c >= 0xa0;
      case 0xed: return c <= 0x9f;
      case 0xf0: return c >= 0x90;
      case 0xf4: return c <= 0x8f;
      default: return true;
    }
  }
  template <class Out>
  void complete(Out&& out) {
    const auto second = static_cast<unsigned char>(held_[1]);
    if (controls_ && have_ == 2 && static_cast<unsigned char>(held_[0]) == 0xc2 && second <= 0x9f)
      out(fmt::format("\\u{:04x}", second));
    else out(std::string_view(held_, static_cast<std::size_t>(have_)));
    have_ = 0;
  }
  template <class Out>
  void spill(Out&& out) {
    for (int i = 0; i < have_; ++i) out(fmt::format("\\x{:02x}", static_cast<unsigned char>(held_[i])));
    have_ = need_ = 0;
  }

  bool controls_;
  char held_[4] = {};
  int have_ = 0, need_ = 0;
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

namespace {

// Standard output's bytes to descriptor 1; the first error is kept and every later write dropped.
class KeepingBuffer final : public std::streambuf {
 public:
  KeepingBuffer() : lines_(::isatty(STDOUT_FILENO) == 1) { setp(data_, data_ + sizeof data_); }
  int error() const { return error_; }

 protected:
  int overflow(int c) override {
    if (!drain()) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
      if (lines_ && c == '\n') drain();
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize put = std::streambuf::xsputn(s, n);
    if (lines_ && std::memchr(s, '\n', static_cast<std::size_t>(n))) drain();
    return put;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    for (const char* p = pbase(); error_ == 0 && p < pptr();) {
      const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      else if (n == 0) error_ = ENOSPC;
      else p += n;
    }
    setp(data_, data_ + sizeof data_);
    return error_ == 0;
  }

  bool lines_;
  int error_ = 0;
  char data_[1 << 16];
};

KeepingBuffer* keeping = nullptr;

}  // namespace

void reportFailedWrites() {
  std::signal(SIGXFSZ, SIG_IGN);
  if (keeping) return;
  std::cout.flush();
  keeping = new KeepingBuffer;  // never destroyed: what writes to std::cout while the program ends finds it
  std::cout.rdbuf(keeping);
}

bool standardOutputWritten() {
  std::cout.flush();
  const int error = keeping ? keeping->error() : (std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : errno ? errno : EIO);
  if (error == 0 && !std::cout.bad()) return true;
  std::cerr << fmt::format("error: standard output could not be written in full ({})\n",
                           error ? std::strerror(error) : "a write to it failed");
  std::cout.clear();
  return false;
}

void escapeStandardError() {
  // Never destroyed: whatever writes to std::cerr while the program ends still finds it.
  static auto* buffer = new EscapingBuffer(std::cerr.rdbuf());
  std::cerr.rdbuf(buffer);
}

namespace {

std::string escaped(std::string_view text, bool controls) {
  std::string out;
  Escaper e(controls);
  auto add = [&out](std::string_view s) { out += s; };
  for (char c : text) e.put(static_cast<unsigned char>(c), add);
  e.end(add);
  return out;
}

}  // namespace

std::string escapedForTerminal(std::string_view text) { return escaped(text, true); }

std::string asText(std::string_view bytes) { return escaped(bytes, false); }

int runProgram(int argc, char** argv, int (*body)(int, char**)) {
  openStandardStreams();  // before any file is opened
  escapeStandardError();
  reportFailedWrites();
  keepMemoryForAFailedAllocation();
  const int code = body(argc, argv);
  // What a command wrote to standard output is part of its result: missing some, it failed.
  return standardOutputWritten() ? code : 2;
}

}  // namespace mk
