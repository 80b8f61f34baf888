#pragma once
// This program run again as processes of its own, side by side, as `missionkit test` plays its
// scenario files and `missionkit playtest` its levels: each in a process (the components'
// class-wide fields are one per program), its output kept in a folder only this user may enter; and
// the JUnit report CI systems read of what they did.
#include <csignal>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mk {

class OutputFile;
struct Child;

// Cancelling: SIGINT and SIGTERM (with SIGCHLD) held back from its making to its end, so that one
// that comes while a child is being started is not lost and runChildren can wait for them beside
// the children's ends. Made before the scratch folder: no signal ends the program in between.
class Cancelling {
 public:
  Cancelling();
  ~Cancelling();  // a signal still held back ends the program now, as it would have
  Cancelling(const Cancelling&) = delete;
  Cancelling& operator=(const Cancelling&) = delete;
  int signal() const { return signal_; }  // the one that cancelled the children, or 0
  // Once the caller has cleaned up and said what was cancelled: the program ends by that signal, as
  // the program that sent it expects of one it stops.
  [[noreturn]] void endBySignal() const;

 private:
  friend void runChildren(std::vector<struct Child>&, int, const std::function<void(std::size_t)>&, Cancelling&);
  sigset_t before_{};
  int signal_ = 0;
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
  bool started = false;
  bool cancelled = false;  // stopped by SIGINT or SIGTERM (or killed when it would not stop), or not started for it
  std::string text;        // what it printed

  int exitCode() const;  // -1 when a signal ended it or it never started
  // Its own words for why it failed: its "error:" lines, else how it ended.
  std::string errorLines() const;
};

// Runs the children in their order, `jobs` at once; `done(i)` as each is over (one that could not be
// started is over at once). SIGINT or SIGTERM cancels: no child is started after it (those never
// started are left cancelled, without `done`), each one running gets the same signal and is waited
// for, killed when it has not ended 10 s later or at a second signal.
void runChildren(std::vector<Child>& children, int jobs, const std::function<void(std::size_t)>& done, Cancelling& cancel);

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
