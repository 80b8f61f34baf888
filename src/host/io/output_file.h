#pragma once
// Every file a command writes (a trace, a recording, a screenshot, a placed scene) goes through
// here. The place is checked before the command does its work: a link is followed to the file it
// names, which must be a regular file that may be written (its mode is kept), in a folder that may
// be written, and never one of the command's inputs. The bytes go to a temporary file with an
// unpredictable name beside the final one and replace it in one step once they are all on the
// device, so a full device, a short write or a kill leaves the old file as it was.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

// A file as the device holds it: which file it is, its size and when it was last written. A file
// written again (in place or replaced) has another stamp, but for a write of the same size within
// the clock's resolution in place.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The file's stamp now, links followed; nothing when it is not there or cannot be looked at.
std::optional<FileStamp> stampOf(const std::filesystem::path& file);

// Refuses `file` (InputError) when it is one of `inputs`: the same file, through any name or link.
// `what` names the output in the message ("the trace").
void refuseIfInput(const std::filesystem::path& file, std::string_view what, const std::vector<std::filesystem::path>& inputs);

class OutputFile {
 public:
  // Checks the place and opens the temporary file; throws InputError naming `file` and `what`
  // when the output cannot be written there. "-" is standard output, written as it goes.
  OutputFile(std::filesystem::path file, std::string what, const std::vector<std::filesystem::path>& inputs = {});
  ~OutputFile();  // an output never finished leaves nothing behind
  OutputFile(OutputFile&&) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;

  std::ostream& stream();
  void write(std::string_view bytes) { stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }

  // Every byte on the device in the temporary file (InputError when one is not: a full device, a
  // short write), then the final file replaced by it in one step. A caller writing several files
  // finishes them all before it replaces any.
  void finish();
  void replace();
  void commit() {
    finish();
    replace();
  }

  const std::filesystem::path& file() const { return file_; }      // as it was given
  const std::filesystem::path& target() const { return target_; }  // the file written, links followed
  bool standardOutput() const { return standardOutput_; }
  // The stamp of the file as this output left it, once replaced.
  const std::optional<FileStamp>& written() const { return written_; }

 private:
  struct Buffer;
  [[noreturn]] void fail(int error) const;

  std::filesystem::path file_, target_, temp_;
  std::string what_;
  bool standardOutput_ = false, unnamed_ = false, finished_ = false;
  int fd_ = -1;
  mode_t mode_ = 0;
  bool keepOwner_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::optional<FileStamp> written_;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

}  // namespace mk
