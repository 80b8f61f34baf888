/*
 * Writes an output into a temporary file in the target's folder and renames it over the target at
 * the end. The constructor does the checks, records the old file's mode and owner and opens the
 * descriptor; the stream then fills a 64 KiB buffer that drains into it. finish() flushes, syncs
 * and applies mode and owner, and replace() calls it before giving the file its final name. Write
 * errors are kept in the buffer and thrown only by finish(). Standard output shares the stream and
 * buffer but skips the checks, the sync and the rename.
 */
#include "host/io/output_file.h"

#include "host/io/input_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mk {

namespace fs = std::filesystem;

namespace {

std::string kindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

// A name nobody can guess beside the final file, so that nothing planted there is written through.
fs::path tempBeside(const fs::path& target) {
  static std::random_device random;
  // Two 32-bit draws make 64 bits, printed as 16 hex digits: for draws of 1 and 255, a.txt becomes
  // .a.txt.00000001000000ff.tmp. Staying in the target's folder keeps the later rename within one
  // filesystem.
  const std::uint64_t n = (std::uint64_t(random()) << 32) ^ random();
  return target.parent_path() / fmt::format(".{}.{:016x}.tmp", target.filename().string(), n);
}

// What "the same file" compares: a file that exists by its device and inode, else by its path.
bool sameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  // Reached when either file cannot be looked at: weakly_canonical resolves the part that exists
  // and normalizes the rest, so out/../a and a match before either is made. An error counts as a
  // different file.
  const fs::path ca = fs::weakly_canonical(fs::absolute(a), ea), cb = fs::weakly_canonical(fs::absolute(b), eb);
  return !ea && !eb && ca == cb;
}

FileStamp stampFrom(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> stampOf(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return stampFrom(st);
}

void refuseIfInput(const fs::path& file, std::string_view what, const std::vector<fs::path>& inputs) {
  for (const fs::path& in : inputs)
    if (!in.empty() && sameFile(file, in))
      throw InputError(file.string(), "",
                       fmt::format("{} would overwrite {}, which the command reads; give another file name", what,
                                   in.string() == file.string() ? "this file" : in.string()));
}

// The stream's bytes to the file descriptor; the first error is kept and every later write dropped.
struct OutputFile::Buffer final : std::streambuf {
  explicit Buffer(int f) : fd(f) { setp(data, data + sizeof data); }

  bool drain() {
    // A short write moves p on and the loop sends the rest; a signal only repeats the call. A
    // write of zero bytes is taken as a full device, as the loop would otherwise never end.
    for (const char* p = pbase(); error == 0 && p < pptr();) {
      const ssize_t n = ::write(fd, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      else if (n == 0) error = ENOSPC;
      else p += n;
    }
    // The buffer is emptied even after an error, so later output is dropped here rather than
    // piling up.
    setp(data, data + sizeof data);
    return error == 0;
  }
  int overflow(int c) override {
    if (!drain()) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

  int fd;
  int error = 0;
  char data[1 << 16];
};

OutputFile::OutputFile(fs::path file, std::string what, const std::vector<fs::path>& inputs)
    : file_(std::move(file)), what_(std::move(what)) {
  const std::string name = file_.string();
  auto refuse = [&](const std::string& why) {
    throw InputError(name, "", fmt::format("{} cannot be written here: {}", what_, why));
  };
  if (name == "-") {
    standardOutput_ = true;
    fd_ = STDOUT_FILENO;
  } else {
    if (name.empty()) refuse("no file name was given");
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(file_, ec))) {
      // The file a link names is the one replaced; the link stays.
      target_ = fs::canonical(file_, ec);
      if (ec) refuse(fmt::format("it is a link that leads to no file ({})", ec.message()));
    } else {
      target_ = fs::weakly_canonical(fs::absolute(file_), ec);
      if (ec) refuse(ec.message());
    }
    const fs::path dir = target_.parent_path();
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode))
        refuse(fmt::format("it is {}, not a file (an output is a regular file, or - for standard output)", kindOf(st)));
      // Root may write anything: a file without a write bit is read-only all the same.
      if ((st.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)
        refuse("the file is read-only; make it writable or give another name");
      // In octal, 100644 & 07777 gives 0644. The write-bit check above guarantees that the result
      // is not zero, so zero can mean that there was no old file, and finish() then leaves the new
      // one's mode alone.
      mode_ = st.st_mode & 07777;
      keepOwner_ = st.st_uid != ::geteuid() || st.st_gid != ::getegid();
      uid_ = st.st_uid;
      gid_ = st.st_gid;
    } else if (errno != ENOENT) {
      refuse(reasonOf(errno));
    }
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) refuse(fmt::format("its folder {} does not exist", dir.string()));
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
      refuse(fmt::format("its folder {} cannot be written ({})", dir.string(), std::strerror(errno)));
    refuseIfInput(target_, what_, inputs);
    if (target_ != fs::path(name)) refuseIfInput(file_, what_, inputs);

    // Unnamed until it is complete where the system allows it, so that a kill leaves nothing.
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // A shortage that shortOf recognises ends it here; after any other failure, such as a
    // filesystem without O_TMPFILE, a named temporary file is tried.
    if (fd_ < 0)
      if (auto why = shortOf(errno)) refuse(*why);
    if (fd_ >= 0) {
      unnamed_ = true;
    } else {
      for (int tries = 0; fd_ < 0 && tries < 100; ++tries) {
        temp_ = tempBeside(target_);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
      }
      if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        if (auto why = shortOf(error)) refuse(*why);
        refuse(fmt::format("no file can be made in its folder {} ({})", dir.string(), std::strerror(error)));
      }
    }
  }
  // The stream keeps a raw pointer to the buffer, which lives on the heap so that moving the
  // OutputFile leaves the pointer valid.
  buffer_ = std::make_unique<Buffer>(fd_);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

// The source is left with no descriptor and no temporary name, so its destructor neither closes
// nor unlinks what now belongs here.
OutputFile::OutputFile(OutputFile&& o) noexcept
    : file_(std::move(o.file_)),
      target_(std::move(o.target_)),
      temp_(std::exchange(o.temp_, {})),
      what_(std::move(o.what_)),
      standardOutput_(o.standardOutput_),
      unnamed_(o.unnamed_),
      finished_(o.finished_),
      fd_(std::exchange(o.fd_, -1)),
      mode_(o.mode_),
      keepOwner_(o.keepOwner_),
      uid_(o.uid_),
      gid_(o.gid_),
      written_(o.written_),
      buffer_(std::move(o.buffer_)),
      stream_(std::move(o.stream_)) {}

OutputFile::~OutputFile() {
  // An unnamed file vanishes when its descriptor closes; one that has a name must be unlinked.
  if (fd_ >= 0 && !standardOutput_) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

std::ostream& OutputFile::stream() { return *stream_; }

void OutputFile::fail(int error) const {
  throw InputError(standardOutput_ ? "standard output" : file_.string(), "",
                   fmt::format("{} could not be written in full ({}){}", what_, reasonOf(error),
                               standardOutput_ ? "" : "; the file was left as it was"));
}

void OutputFile::finish() {
  if (finished_) return;
  stream_->flush();
  if (buffer_->error) fail(buffer_->error);
  if (standardOutput_) {
    finished_ = true;
    return;
  }
  if (::fsync(fd_) != 0) fail(errno);
  if (mode_ && ::fchmod(fd_, mode_) != 0) fail(errno);
  if (keepOwner_ && ::fchown(fd_, uid_, gid_) != 0) {
    // Only root may give a file away; the bytes are what matter.
  }
  finished_ = true;
}

void OutputFile::replace() {
  finish();
  if (standardOutput_) return;
  if (unnamed_) {
    // Named only now, and renamed at once: a kill leaves a temporary file behind only between the two.
    const std::string self = fmt::format("/proc/self/fd/{}", fd_);
    int rc = -1;
    for (int tries = 0; rc != 0 && tries < 100; ++tries) {
      temp_ = tempBeside(target_);
      // linkat cannot overwrite an existing name, so the file gets a temporary name first and
      // rename does the replacing.
      rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW);
      if (rc != 0 && errno != EEXIST) break;
    }
    if (rc != 0) {
      const int error = errno;
      temp_.clear();
      fail(error);
    }
  }
  // When this fails, temp_ stays set and the destructor removes the file.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
  temp_.clear();
  // Taken through the descriptor, so it describes this file even if the path is replaced
  // meanwhile.
  if (struct stat st{}; ::fstat(fd_, &st) == 0) written_ = stampFrom(st);
  // fd_ is -1 before fail() can throw, so the destructor does not close it again.
  if (::close(std::exchange(fd_, -1)) != 0) fail(errno);
  // The new name on the device too, not only the bytes.
  const int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace mk
