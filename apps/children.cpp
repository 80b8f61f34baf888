#include "children.h"

#include "host/io/input_error.h"
#include "host/io/output_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mk {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

ScratchFolder::ScratchFolder(const std::string& what) {
  const char* given = std::getenv("TMPDIR");
  const std::string base = given && *given ? given : "/tmp";
  std::string name = (fs::path(base) / fmt::format("missionkit-{}-XXXXXX", what)).string();
  if (!::mkdtemp(name.data()))
    throw InputError(given && *given ? fmt::format("TMPDIR={}", base) : base, "",
                     fmt::format("the folder for the runs' output cannot be made there ({}); set TMPDIR to a folder "
                                 "you may write",
                                 std::strerror(errno)));
  path_ = name;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);  // links in it are removed, never followed
}

fs::path thisProgram() {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("missionkit") : p;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int Child::exitCode() const { return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string Child::errorLines() const {
  if (!notStarted.empty()) return notStarted;
  std::string said;
  std::size_t at = 0;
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
  std::vector<char*> argv{const_cast<char*>(prog.c_str())};
  for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A new file in the scratch folder: one that is there already, or a link, is refused.
  posix_spawn_file_actions_addopen(&actions, 1, c.output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  c.began = Clock::now();
  const int rc = posix_spawn(&c.pid, prog.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    c.pid = -1;
    c.notStarted = fmt::format("{} could not be started: {}", prog, std::strerror(rc));
  }
}

// XML text or attribute value: the five entities escaped, control characters XML cannot hold dropped.
std::string xml(const std::string& s) {
  std::string out;
  for (const char ch : s) {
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

void runChildren(std::vector<Child>& children, int jobs, const std::function<void(std::size_t)>& done) {
  const fs::path program = thisProgram();
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0, over = 0;
  while (over < children.size()) {
    while (running.size() < static_cast<std::size_t>(jobs) && next < children.size()) {
      Child& c = children[next];
      start(c, program);
      if (c.pid > 0) {
        running[c.pid] = next;
      } else {
        ++over;
        done(next);
      }
      ++next;
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    Child& c = children[it->second];
    const std::size_t index = it->second;
    running.erase(it);
    c.status = status;
    c.seconds = std::chrono::duration<double>(Clock::now() - c.began).count();
    c.text = readAll(c.output);
    ++over;
    done(index);
  }
}

void writeJunit(OutputFile& out, const std::string& name, const std::vector<JunitSuite>& suites, double seconds) {
  int tests = 0, failures = 0, errors = 0;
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
