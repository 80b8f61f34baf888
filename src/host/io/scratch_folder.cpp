/*
 * Makes the folder in the constructor and deletes it through remove(), which the destructor calls
 * too.
 */
#include "host/io/scratch_folder.h"

#include "host/io/input_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mk {

ScratchFolder::ScratchFolder(std::string_view stem) {
  const char* given = std::getenv("TMPDIR");
  const bool named = given && *given;
  const std::string base = named ? given : "/tmp";
  std::string name = (std::filesystem::path(base) / fmt::format("{}-XXXXXX", stem)).string();
  // mkdtemp writes the final name over the X's in place, so path_ is taken from name only after it
  // succeeds.
  if (!::mkdtemp(name.data()))
    throw InputError(named ? fmt::format("TMPDIR={}", base) : base, "",
                     fmt::format("no folder of the program's own can be made in the temporary folder ({}); set TMPDIR to a "
                                 "folder you may write",
                                 std::strerror(errno)));
  path_ = name;
}

ScratchFolder::~ScratchFolder() { remove(); }

void ScratchFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // An empty path marks the folder as gone, so a later call deletes nothing.
  path_.clear();
}

}  // namespace mk
