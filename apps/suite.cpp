#include "suite.h"

#include "host/level/game.h"
#include "host/io/output_file.h"
#include "host/io/scratch_folder.h"
#include "host/io/terminal.h"
#include "host/scenarios/runner.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <csignal>
#include <pthread.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace mk {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One scenario file: how it was played and what `run --report` said of it.
struct Job {
  fs::path file;
  fs::path report, output;
  pid_t pid = -1;
  Clock::time_point began;
  double seconds = 0;
  bool error = false;      // not played to a verdict: bad input, a crash, no report
  bool cancelled = false;  // stopped by SIGINT or SIGTERM, or never started for it
  bool started = false;
  std::string why;                                // the error, as the run said it
  std::string text;                               // what the run printed
  nlohmann::json runs = nlohmann::json::array();  // from the report
  int failedRuns = 0;
};

// "1 file", "2 files": a count with its noun, as many as it counts.
std::string counted(std::size_t n, std::string_view noun) { return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s"); }

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A JSON file's keys at its top, read as they come with nothing kept but the key at hand, from at
// most `budget` bytes: a large file of something else is neither read whole nor held.
class TopKeys {
 public:
  enum class Verdict { Scenario, Other, Broken, TooLong };

  TopKeys(const fs::path& file, std::uintmax_t budget) : in_(file, std::ios::binary), left_(budget) {}
  bool opened() const { return static_cast<bool>(in_); }

  // Scenario at the first key "game" or "runs" of an object at the top; Other for an object without
  // them or any other value; Broken for what is no JSON; TooLong when the budget ran out first.
  Verdict read() {
    if (blank() != '{') return last_ == kEnd ? end() : Verdict::Other;
    for (int c = blank();; c = blank()) {
      if (c == '}') return Verdict::Other;
      if (c != '"') return end();
      std::string key;
      for (c = next(); c != '"'; c = next()) {
        if (c == kEnd) return end();
        if (c == '\\') c = next();
        if (key.size() < 8) key += static_cast<char>(c);
      }
      if (blank() != ':') return end();
      if (key == "game" || key == "runs") return Verdict::Scenario;
      if (!skipValue()) return end();
      c = blank();
      if (c == '}') return Verdict::Other;
      if (c != ',') return end();
    }
  }

 private:
  static constexpr int kEnd = -1;

  int next() {
    if (at_ == size_) {
      if (left_ == 0) {
        cut_ = in_.peek() != std::ifstream::traits_type::eof();
        return last_ = kEnd;
      }
      in_.read(buffer_, static_cast<std::streamsize>(std::min<std::uintmax_t>(sizeof buffer_, left_)));
      size_ = static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount()));
      at_ = 0;
      left_ -= size_;
      if (size_ == 0) return last_ = kEnd;
    }
    return last_ = static_cast<unsigned char>(buffer_[at_++]);
  }
  int blank() {
    int c = next();
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t') c = next();
    return c;
  }
  Verdict end() const { return cut_ ? Verdict::TooLong : Verdict::Broken; }
  bool skipString() {
    for (int c = next(); c != '"'; c = next()) {
      if (c == kEnd) return false;
      if (c == '\\' && next() == kEnd) return false;
    }
    return true;
  }
  // One value after its key; the character after a number or a word is given back.
  bool skipValue() {
    int c = blank();
    if (c == '"') return skipString();
    if (c != '{' && c != '[') {
      while (c != kEnd && c != ',' && c != '}' && c != ' ' && c != '\n' && c != '\r' && c != '\t') c = next();
      if (c == kEnd) return false;
      --at_;  // the delimiter is read again
      return true;
    }
    for (long depth = 1; depth > 0;) {
      c = next();
      if (c == kEnd) return false;
      if (c == '"' && !skipString()) return false;
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
    }
    return true;
  }

  std::ifstream in_;
  std::uintmax_t left_;
  bool cut_ = false;
  int last_ = 0;
  std::size_t at_ = 0, size_ = 0;
  char buffer_[1 << 16];
};

// A file under a folder is a scenario when it is an object with "game" or "runs"; one that is no
// JSON at all is taken too, so that a broken scenario is reported rather than skipped. Its keys
// are read up to the first that settles it, and no further than a level or scenario file may be
// long.
bool isScenario(const fs::path& p) {
  auto keys = std::make_unique<TopKeys>(p, 64u << 20);
  if (!keys->opened()) return true;  // its run will say why it cannot be read
  const TopKeys::Verdict v = keys->read();
  return v == TopKeys::Verdict::Scenario || v == TopKeys::Verdict::Broken;
}

// The scenario files under the paths, and each folder under them that could not be read, with why.
struct Found {
  std::vector<fs::path> files;
  std::vector<std::pair<fs::path, std::string>> unreadable;
};

// The folder's scenario files, its subfolders' after its own, in name order; links to folders are
// not followed (a loop of them would never end).
void walk(const fs::path& top, Found& found) {
  std::vector<fs::path> folders{top}, files;
  while (!folders.empty()) {
    const fs::path dir = folders.back();
    folders.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path& p = it->path();
      std::error_code kind;
      if (it->is_directory(kind) && !it->is_symlink(kind)) folders.push_back(p);
      else if (p.extension() == ".json" && it->is_regular_file(kind) && isScenario(p)) files.push_back(p);
    }
    if (ec) found.unreadable.emplace_back(dir, reasonOf(ec.value()));
  }
  std::sort(files.begin(), files.end());
  found.files.insert(found.files.end(), files.begin(), files.end());
}

Found findScenarios(const SuiteOptions& o) {
  std::vector<std::string> paths = o.paths;
  if (paths.empty()) paths.push_back("scenarios");
  Found found;
  for (const std::string& given : paths) {
    std::error_code ec;
    if (fs::is_regular_file(given, ec)) {
      found.files.push_back(given);
      continue;
    }
    if (!fs::is_directory(given, ec)) throw InputError(given, "", "is neither a scenario file nor a folder");
    walk(given, found);
  }
  if (!o.filter.empty())
    std::erase_if(found.files, [&](const fs::path& p) {
      return fnmatch(o.filter.c_str(), p.c_str(), 0) != 0 && fnmatch(o.filter.c_str(), p.filename().c_str(), 0) != 0;
    });
  return found;
}

fs::path self() {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("missionkit") : p;
}

// The signals that cancel the suite: held back from the moment runs start (so that one that comes
// while a run is being started is not lost) and waited for beside the runs' ends.
sigset_t cancelling() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGCHLD);
  return set;
}

// Where a file's saves go under --save-to: a folder named after the file's path (its own name when
// that path is absolute or climbs out of the current folder), so that no two files share one.
std::vector<std::string> saveArgs(const SuiteOptions& o, const fs::path& file, std::size_t index) {
  if (o.saveInPlace) return {"--save-in-place"};
  if (o.saveTo.empty()) return {};
  fs::path under = file.parent_path() / file.stem();
  if (file.is_absolute() || (!file.empty() && *file.begin() == ".."))
    under = fmt::format("{}-{}", file.stem().string(), index + 1);
  return {"--save-to", (fs::path(o.saveTo) / under).string()};
}

void start(Job& j, const fs::path& program, const std::vector<std::string>& extra) {
  const std::string prog = program.string(), file = j.file.string(), report = j.report.string();
  std::vector<char*> argv{const_cast<char*>(prog.c_str()), const_cast<char*>("run"), const_cast<char*>(file.c_str()),
                          const_cast<char*>("--report"), const_cast<char*>(report.c_str())};
  for (const std::string& a : extra) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A new file in the suite's own folder: one that is there already, or a link, is refused.
  posix_spawn_file_actions_addopen(&actions, 1, j.output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // A run takes SIGINT and SIGTERM as a program does, whatever the suite does with them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, back;
  sigemptyset(&none);
  sigemptyset(&back);
  sigaddset(&back, SIGINT);
  sigaddset(&back, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &back);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  j.began = Clock::now();
  j.started = true;
  const int rc = posix_spawn(&j.pid, prog.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    j.pid = -1;
    j.error = true;
    j.why = fmt::format("{} could not be started: {}", prog, std::strerror(rc));
  }
}

void finish(Job& j, int status) {
  j.seconds = std::chrono::duration<double>(Clock::now() - j.began).count();
  j.text = readAll(j.output);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const nlohmann::json report = nlohmann::json::parse(readAll(j.report), nullptr, false);
  if ((code == 0 || code == 1) && report.is_object() && report.contains("runs")) {
    j.runs = report["runs"];
    for (auto& r : j.runs) j.failedRuns += !r["failures"].empty();
    return;
  }
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM)) {
    j.cancelled = true;  // stopped from outside: no verdict, and no fault of its own
    j.why = fmt::format("cancelled: stopped by SIG{} after {:.2f} s", sigabbrev_np(WTERMSIG(status)), j.seconds);
    return;
  }
  j.error = true;
  // The run's own words: its "error:" lines, else how it ended.
  std::string said;
  std::size_t at = 0;
  while ((at = j.text.find("error: ", at)) != std::string::npos) {
    const std::size_t end = j.text.find('\n', at);
    said += fmt::format("{}{}", said.empty() ? "" : "\n", j.text.substr(at, end - at));  // not a sum: gcc 12 warns falsely
    at = end;
  }
  if (said.empty())
    said = WIFSIGNALED(status) ? fmt::format("ended by signal {}", WTERMSIG(status))
                               : fmt::format("exited with {} and no report", code);
  j.why = said;
}

// A file's name on the terminal: control characters and bytes that are not UTF-8 escaped.
std::string shown(const fs::path& p) { return escapedForTerminal(p.string()); }

std::string failureLine(const nlohmann::json& run, const nlohmann::json& f) {
  return fmt::format("run {} frame {} (t={:.3f} s): {}: expected {}, found {}", run["run"].get<int>(), f["frame"].get<long>(),
                     f["time"].get<double>(), f["what"].get<std::string>(), f["expected"].get<std::string>(),
                     f["found"].get<std::string>());
}

// What a finished file says on the terminal: nothing more for a pass (unless asked), its failures or its error.
void report(std::ostream& o, const Job& j, bool verbose) {
  if (j.cancelled) {
    o << fmt::format("CANCELLED {}{}\n", shown(j.file), j.started ? fmt::format(" ({:.2f} s)", j.seconds) : " (not started)");
  } else if (j.error) {
    o << fmt::format("ERROR {} ({:.2f} s)\n", shown(j.file), j.seconds);
    std::string why = j.why;
    for (std::size_t at = 0; (at = why.find('\n', at)) != std::string::npos; at += 3) why.replace(at, 1, "\n  ");
    o << "  " << why << "\n";
  } else if (j.failedRuns > 0) {
    o << fmt::format("FAIL  {} ({} of {} failed, {:.2f} s)\n", shown(j.file), j.failedRuns, counted(j.runs.size(), "run"),
                     j.seconds);
    for (auto& r : j.runs)
      for (auto& f : r["failures"]) o << "  " << failureLine(r, f) << "\n";
  } else if (verbose) {
    o << fmt::format("PASS  {} ({}, {:.2f} s)\n", shown(j.file), counted(j.runs.size(), "run"), j.seconds);
  }
  if (verbose) o << j.text;
}

// XML text or attribute value: the five entities escaped, control characters XML cannot hold dropped,
// bytes that are not UTF-8 (a Latin-1 file name) written as \xNN.
std::string xml(const std::string& bytes) {
  std::string out;
  for (const char ch : asText(bytes)) {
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

struct Counts {
  int runs = 0, passed = 0, failed = 0, errors = 0, cancelled = 0;
};

Counts countOf(const Job& j) {
  if (j.cancelled) return {1, 0, 0, 0, 1};
  if (j.error) return {1, 0, 0, 1};
  const int n = static_cast<int>(j.runs.size());
  return {n, n - j.failedRuns, j.failedRuns, 0};
}

// One test suite per file, one test case per run (a file that could not be played: one case, an error).
void writeJunit(OutputFile& out, const std::vector<Job>& jobs, double seconds) {
  Counts all;
  std::string suites;
  for (const Job& j : jobs) {
    const Counts c = countOf(j);
    all.runs += c.runs, all.failed += c.failed, all.errors += c.errors + c.cancelled;
    std::string classname = j.file.string();
    if (classname.size() > 5 && classname.ends_with(".json")) classname.resize(classname.size() - 5);
    std::replace(classname.begin(), classname.end(), '/', '.');
    suites += fmt::format("  <testsuite name=\"{}\" tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n",
                          xml(j.file.string()), c.runs, c.failed, c.errors + c.cancelled, j.seconds);
    if (j.cancelled) {
      const std::string why = j.started ? j.why : "cancelled before it started";
      suites += fmt::format(
          "    <testcase classname=\"{}\" name=\"{}\" time=\"{:.3f}\">\n      <error message=\"{}\" "
          "type=\"cancelled\"/>\n    </testcase>\n",
          xml(classname), xml(j.file.filename().string()), j.seconds, xml(why));
    }
    if (j.error) {
      suites += fmt::format(
          "    <testcase classname=\"{}\" name=\"{}\" time=\"{:.3f}\">\n      <error message=\"{}\">{}</error>\n    "
          "</testcase>\n",
          xml(classname), xml(j.file.filename().string()), j.seconds, xml(j.why.substr(0, j.why.find('\n'))),
          xml(j.text.empty() ? j.why : j.text));
    }
    long frames = 0;
    for (auto& r : j.runs) frames += r["frames"].get<long>();
    for (auto& r : j.runs) {
      const double share = frames > 0 ? j.seconds * r["frames"].get<double>() / static_cast<double>(frames) : 0;
      // Named after the run, never after how it went, so that CI follows one test case run after run.
      const std::string name = r.value("name", "").empty()
                                   ? fmt::format("{} run {}", r["source"].get<std::string>(), r["run"].get<int>())
                                   : r["name"].get<std::string>();
      suites += fmt::format("    <testcase classname=\"{}\" name=\"{}\" time=\"{:.3f}\"", xml(classname), xml(name), share);
      if (r["failures"].empty()) {
        suites += "/>\n";
        continue;
      }
      std::string lines;
      for (auto& f : r["failures"]) lines += failureLine(r, f) + "\n";
      suites += fmt::format(">\n      <failure message=\"{}\" type=\"expectation\">{}</failure>\n    </testcase>\n",
                            xml(fmt::format("{} of {} expectations failed", r["failures"].size(), r["expectations"].get<int>())),
                            xml(lines));
    }
    suites += "  </testsuite>\n";
  }
  std::ostream& o = out.stream();
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << fmt::format("<testsuites name=\"missionkit\" tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n", all.runs,
                   all.failed, all.errors, seconds)
    << suites << "</testsuites>\n";
  out.commit();
}

}  // namespace

int runSuite(const SuiteOptions& o) {
  const Found found = findScenarios(o);
  const std::vector<fs::path>& files = found.files;
  // Checked before any scenario runs: never one of them, their games or their scenes.
  std::optional<OutputFile> junit;
  if (!o.junit.empty()) {
    std::vector<fs::path> read;
    for (const fs::path& f : files)
      for (fs::path& named : filesNamedBy(f)) read.push_back(std::move(named));
    junit.emplace(o.junit, "the JUnit report", read);
  }
  if (files.empty() && found.unreadable.empty()) {
    std::cerr << fmt::format("error: no scenario files{}{}\n", o.paths.empty() ? " under scenarios/" : " under the paths given",
                             o.filter.empty() ? "" : fmt::format(" match '{}'", o.filter));
    return 2;
  }
  const int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // From here the signals that cancel are waited for, not taken at once (see below).
  const sigset_t signals = cancelling();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  ScratchFolder scratch("missionkit-test");
  // A folder that could not be looked into may hold scenarios: an error, never a silent pass.
  std::vector<Job> all(found.unreadable.size() + files.size());
  for (std::size_t i = 0; i < found.unreadable.size(); ++i) {
    all[i].file = found.unreadable[i].first;
    all[i].error = true;
    all[i].why = fmt::format("this folder cannot be read ({}), so its scenarios were not played", found.unreadable[i].second);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    Job& j = all[found.unreadable.size() + i];
    j.file = files[i];
    j.report = scratch / fmt::format("{}.json", i);
    j.output = scratch / fmt::format("{}.out", i);
  }
  const bool live = !o.quiet && isatty(STDOUT_FILENO);
  const fs::path program = self();
  const auto began = Clock::now();
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0, done = 0;
  Counts sum;
  auto finished = [&](Job& j) {
    ++done;
    const Counts c = countOf(j);
    sum.runs += c.runs, sum.passed += c.passed, sum.failed += c.failed, sum.errors += c.errors, sum.cancelled += c.cancelled;
    if (live) std::cout << "\r\033[K";  // the progress line gives way
    else if (!o.quiet && !o.verbose && !j.error && !j.cancelled && j.failedRuns == 0)
      std::cout << fmt::format("PASS  {} ({}, {:.2f} s)\n", shown(j.file), counted(j.runs.size(), "run"), j.seconds);
    report(std::cout, j, o.verbose);
    if (live)
      std::cout << fmt::format("[{}/{} files] runs: {} passed, {} failed, {} errors", done, all.size(), sum.passed, sum.failed,
                               sum.errors)
                << std::flush;
  };
  for (; next < found.unreadable.size(); ++next) finished(all[next]);

  // SIGINT or SIGTERM cancels: no run is started after it, each one playing gets the same signal
  // and is waited for (killed when it has not ended 10 s later, or at a second signal), then the
  // folder is removed and the suite reports what was cancelled.
  int cancelledBy = 0;
  Clock::time_point giveUp;
  auto stopAll = [&](int sig) {
    for (auto& [pid, index] : running) ::kill(pid, sig);
  };
  while (done < all.size()) {
    while (!cancelledBy && running.size() < static_cast<std::size_t>(jobs) && next < all.size()) {
      Job& j = all[next];
      start(j, program, saveArgs(o, j.file, next));
      if (j.pid > 0) running[j.pid] = next;
      else finished(j);
      ++next;
    }
    if (running.empty()) {
      if (cancelledBy) break;
      continue;
    }
    // A second a time at most, so that a lost SIGCHLD never stalls the suite.
    const timespec second{1, 0};
    const int sig = sigtimedwait(&signals, nullptr, &second);
    if (sig == SIGINT || sig == SIGTERM) {
      if (!cancelledBy) {
        cancelledBy = sig;
        stopAll(sig);
        giveUp = Clock::now() + std::chrono::seconds(10);
      } else {
        stopAll(SIGKILL);
      }
    }
    if (cancelledBy && Clock::now() > giveUp) stopAll(SIGKILL);
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      auto it = running.find(pid);
      if (it == running.end()) continue;
      Job& j = all[it->second];
      running.erase(it);
      finish(j, status);
      if (cancelledBy && WIFSIGNALED(status) && !j.cancelled) {  // killed when it would not stop
        j.error = false;
        j.cancelled = true;
        j.why = fmt::format("cancelled: killed after {:.2f} s, as it had not stopped", j.seconds);
      }
      finished(j);
    }
  }
  for (; next < all.size(); ++next) {  // named in the summary's count, not each on a line
    all[next].cancelled = true;
    ++done;
    ++sum.runs;
    ++sum.cancelled;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  if (live) std::cout << "\r\033[K";
  std::vector<const Job*> slowest;
  for (const Job& j : all)
    if (j.started) slowest.push_back(&j);
  std::sort(slowest.begin(), slowest.end(), [](const Job* a, const Job* b) { return a->seconds > b->seconds; });
  slowest.resize(std::min<std::size_t>(3, slowest.size()));
  std::string slow;
  for (const Job* j : slowest) slow += fmt::format("{}{} {:.2f} s", slow.empty() ? "" : ", ", shown(j->file), j->seconds);
  // As many at once as there were files to play at once.
  const std::size_t together = std::min(all.size(), static_cast<std::size_t>(jobs));
  std::cout << fmt::format("{}, {} in {:.2f} s, {} at once: {} passed, {} failed, {}{}\n", counted(all.size(), "file"),
                           counted(sum.runs, "run"), seconds, together, sum.passed, sum.failed, counted(sum.errors, "error"),
                           sum.cancelled ? fmt::format(", {} cancelled", sum.cancelled) : std::string())
            << "slowest: " << slow << "\n";
  if (cancelledBy) {
    long stopped = 0;
    for (const Job& j : all) stopped += j.cancelled && j.started;
    std::cout << fmt::format("cancelled by SIG{}: {} file{} stopped while playing, {} not started\n", sigabbrev_np(cancelledBy),
                             stopped, stopped == 1 ? "" : "s", sum.cancelled - stopped);
  }
  if (junit) writeJunit(*junit, all, seconds);
  scratch.remove();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (cancelledBy) {
    // Ended by the signal, as the program that sent it expects of a program it stops.
    standardOutputWritten();
    std::signal(cancelledBy, SIG_DFL);
    ::raise(cancelledBy);
  }
  return sum.errors > 0 || sum.cancelled > 0 ? 2 : sum.failed > 0 ? 1 : 0;
}

}  // namespace mk
