/*
 * Spawns copies of the running executable, collects what each printed and how it ended, and turns
 * results into JUnit XML. A Cancelling object blocks the signals first; runChildren then takes
 * them one at a time with sigtimedwait, so starting, stopping and reaping all happen in one loop
 * without signal handlers. Each Child carries its arguments in and its status, time and text out,
 * complete by the time done is called for it. After a cancellation the caller may finish through
 * endBySignal, which needs the mask saved by the constructor.
 */
#include "children.h"

#include "host/io/input_error.h"
#include "host/io/output_file.h"
#include "host/io/terminal.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <pthread.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mk {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Cancelling::Cancelling() {
  sigset_t set;
  sigemptyset(&set);
  // The same three signals runChildren waits for; sigtimedwait can only collect those that are
  // blocked.
  for (int sig : {SIGINT, SIGTERM, SIGCHLD}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, &before_);
}

Cancelling::~Cancelling() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

// Call only when signal() is not 0. The default action comes back before the mask does, so a
// second copy still pending ends the program at the unblocking; raise covers the usual case where
// none is pending. If SIGINT (2) were survived, the exit code would be 130.
void Cancelling::endBySignal() const {
  standardOutputWritten();
  std::signal(signal_, SIG_DFL);
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  ::raise(signal_);
  std::_Exit(128 + signal_);  // should the signal have been ignored after all
}

fs::path thisProgram() {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("missionkit") : p;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The pid test matters because status starts at 0, which would read as a clean exit for a child
// that never ran.
int Child::exitCode() const { return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string Child::errorLines() const {
  if (!notStarted.empty()) return notStarted;
  std::string said;
  std::size_t at = 0;
  // Each piece runs from the marker to the end of its line, dropping what precedes it: "x error:
  // a\nok\nerror: b" gives "error: a\nerror: b". On a last line without a newline end is npos,
  // substr stops at the text's end and the next find ends the loop.
  while ((at = text.find("error: ", at)) != std::string::npos) {
    const std::size_t end = text.find('\n', at);
    said += fmt::format("{}{}", said.empty() ? "" : "\n", text.substr(at, end - at));  // not a sum: gcc 12 warns falsely
    at = end;
  }
  if (said.empty())
    said = WIFSIGNALED(status) ? fmt::format("ended by signal {}", WTERMSIG(status))
                               : fmt::format("exited with {} and no report", exitCode());
  return said;
}

namespace {

void start(Child& c, const fs::path& program) {
  const std::string prog = program.string();
  // These pointers borrow from prog and c.args, which must stay unchanged until posix_spawn
  // returns.
  std::vector<char*> argv{const_cast<char*>(prog.c_str())};
  for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A new file in the scratch folder: one that is there already, or a link, is refused.
  posix_spawn_file_actions_addopen(&actions, 1, c.output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  // File actions run in the order added, so descriptor 1 is already the output file. Sharing one
  // open file also shares its offset, and the two streams do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // A child takes SIGINT and SIGTERM as a program does, whatever this one does with them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, back;
  sigemptyset(&none);
  sigemptyset(&back);
  sigaddset(&back, SIGINT);
  sigaddset(&back, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &back);
  // Without these flags the mask and default set above are ignored, and the child would inherit
  // the signals blocked here.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  c.began = Clock::now();
  c.started = true;
  const int rc = posix_spawn(&c.pid, prog.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself; a pid of -1 makes runChildren report the child as
  // over at once.
  if (rc != 0) {
    c.pid = -1;
    c.notStarted = fmt::format("{} could not be started: {}", prog, std::strerror(rc));
  }
}

// XML text or attribute value: the five entities escaped, control characters XML cannot hold dropped,
// bytes that are not UTF-8 (a Latin-1 file name) written as \xNN.
std::string xml(const std::string& bytes) {
  std::string out;
  for (const char ch : asText(bytes)) {
    // Where char is signed, UTF-8 bytes above 0x7F are negative and would fail the 0x20 test
    // below.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (c >= 0x20 || ch == '\n' || ch == '\t' || ch == '\r') out += ch;
    }
  }
  return out;
}

}  // namespace

// Needs jobs of at least 1, and the signals blocked by cancel in the calling thread.
void runChildren(std::vector<Child>& children, int jobs, const std::function<void(std::size_t)>& done, Cancelling& cancel) {
  const fs::path program = thisProgram();
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0;
  Clock::time_point giveUp;
  auto stopAll = [&](int sig) {
    for (auto& [pid, index] : running) ::kill(pid, sig);
  };
  sigset_t signals;
  sigemptyset(&signals);
  for (int sig : {SIGINT, SIGTERM, SIGCHLD}) sigaddset(&signals, sig);
  while (true) {
    while (!cancel.signal_ && running.size() < static_cast<std::size_t>(jobs) && next < children.size()) {
      Child& c = children[next];
      start(c, program);
      if (c.pid > 0) running[c.pid] = next;
      else done(next);
      ++next;
    }
    if (running.empty() && (cancel.signal_ || next == children.size())) break;
    // A second at a time at most, so that a lost SIGCHLD never stalls the children.
    const timespec second{1, 0};
    const int sig = sigtimedwait(&signals, nullptr, &second);
    if (sig == SIGINT || sig == SIGTERM) {
      if (!cancel.signal_) {
        cancel.signal_ = sig;
        stopAll(sig);
        giveUp = Clock::now() + std::chrono::seconds(10);
      } else {
        stopAll(SIGKILL);
      }
    }
    // Repeated on each pass until the map is empty. Only children not yet reaped are in it, so a
    // pid cannot have passed to another process.
    if (cancel.signal_ && Clock::now() > giveUp) stopAll(SIGKILL);
    int status = 0;
    pid_t pid;
    // Run after every wait, whatever it returned: several ends can merge into one SIGCHLD.
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      auto it = running.find(pid);
      if (it == running.end()) continue;
      const std::size_t index = it->second;
      Child& c = children[index];
      running.erase(it);
      c.status = status;
      c.seconds = std::chrono::duration<double>(Clock::now() - c.began).count();
      c.text = readAll(c.output);
      // Stopped from outside (by us or at the terminal): no verdict, and no fault of its own.
      c.cancelled = WIFSIGNALED(status) &&
                    (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM || (cancel.signal_ && WTERMSIG(status) == SIGKILL));
      done(index);
    }
  }
  // With five children and a signal after three were started, next is 3 and the last two are
  // marked; without a signal next equals the size and nothing is.
  for (std::size_t i = next; i < children.size(); ++i) children[i].cancelled = true;
}

void writeJunit(OutputFile& out, const std::string& name, const std::vector<JunitSuite>& suites, double seconds) {
  int tests = 0, failures = 0, errors = 0;
  // Suites are gathered here first because the root element, written before them, carries their
  // totals.
  std::string text;
  for (const JunitSuite& s : suites) {
    tests += s.tests, failures += s.failures, errors += s.errors;
    text += fmt::format("  <testsuite name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n", xml(s.name),
                        s.tests, s.failures, s.errors, s.seconds);
    for (const JunitCase& c : s.cases) {
      text += fmt::format("    <testcase classname=\"{}\" name=\"{}\" time=\"{:.3f}\"", xml(c.classname), xml(c.name), c.seconds);
      switch (c.outcome) {
        case JunitCase::Outcome::Passed: text += "/>\n"; break;
        case JunitCase::Outcome::Error:
          text += fmt::format(">\n      <error message=\"{}\">{}</error>\n    </testcase>\n", xml(c.message), xml(c.text));
          break;
        case JunitCase::Outcome::Failed:
          text += fmt::format(">\n      <failure message=\"{}\" type=\"{}\">{}</failure>\n    </testcase>\n", xml(c.message),
                              xml(c.failureType), xml(c.text));
          break;
      }
    }
    text += "  </testsuite>\n";
  }
  std::ostream& o = out.stream();
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << fmt::format("<testsuites name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n", xml(name), tests,
                   failures, errors, seconds)
    << text << "</testsuites>\n";
  out.commit();
}

}  // namespace mk
