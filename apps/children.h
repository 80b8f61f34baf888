#pragma once
// This program run again as processes of its own, side by side, as `missionkit test` plays its
// scenario files and `missionkit playtest` its levels: each in a process (the components'
// class-wide fields are one per program), its output kept in a folder only this user may enter; and
// the JUnit report CI systems read of what they did.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mk {

class OutputFile;

// A folder made afresh under the temporary folder (TMPDIR, else /tmp) with a name nobody can guess,
// that only this user may enter, removed with what is in it at the end. A folder of a name another
// user could foresee might be theirs, with links planted in it. `what` names it in its name and in
// the refusal ("test": missionkit-test-XXXXXX).
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& what);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// This program's own file (to run it again), or "missionkit" when it cannot be read.
std::filesystem::path thisProgram();
std::string readAll(const std::filesystem::path& p);

// One run of this program with some arguments.
struct Child {
  std::vector<std::string> args;  // after the program's own path
  std::filesystem::path output;   // a new file for its standard output and error
  // How it went, once it is over.
  pid_t pid = -1;
  std::chrono::steady_clock::time_point began;
  double seconds = 0;
  int status = 0;
  std::string notStarted;  // why it could not be started
  std::string text;        // what it printed

  int exitCode() const;  // -1 when a signal ended it or it never started
  // Its own words for why it failed: its "error:" lines, else how it ended.
  std::string errorLines() const;
};

// Runs the children in their order, `jobs` at once; `done(i)` as each is over (one that could not be
// started is over at once).
void runChildren(std::vector<Child>& children, int jobs, const std::function<void(std::size_t)>& done);

// The JUnit XML CI systems read: test suites of test cases, each passed, failed or in error.
struct JunitCase {
  std::string classname, name;
  double seconds = 0;
  enum class Outcome { Passed, Failed, Error } outcome = Outcome::Passed;
  std::string message, text;  // of the failure or error
  std::string failureType;    // the failure's type attribute
};
struct JunitSuite {
  std::string name;
  int tests = 0, failures = 0, errors = 0;
  double seconds = 0;
  std::vector<JunitCase> cases;
};
void writeJunit(OutputFile& out, const std::string& name, const std::vector<JunitSuite>& suites, double seconds);

}  // namespace mk
