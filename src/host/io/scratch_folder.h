#pragma once
// A folder of the program's own under the temporary folder (TMPDIR, else /tmp): made afresh by
// mkdtemp with a name nobody can foresee, that only this user may enter, and removed with what is
// in it when it goes. A folder of a name another user could guess might be theirs, links planted.
#include <filesystem>
#include <string_view>

namespace mk {

class ScratchFolder {
 public:
  // `stem` begins the folder's name ("missionkit-test"). Throws InputError naming the temporary
  // folder when none can be made there.
  explicit ScratchFolder(std::string_view stem);
  ~ScratchFolder();  // links in it are removed, never followed
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // Removes it now (a program about to end by a signal runs no destructor).
  void remove();

 private:
  std::filesystem::path path_;
};

}  // namespace mk
