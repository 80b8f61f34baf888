#include "suite.h"

#include "children.h"
#include "host/level/game.h"
#include "host/io/output_file.h"
#include "host/io/scratch_folder.h"
#include "host/io/terminal.h"
#include "host/level/top_keys.h"
#include "host/scenarios/runner.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <memory>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace mk {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One scenario file: how it was played and what `run --report` said of it.
struct Job {
  fs::path file;
  fs::path report;
  double seconds = 0;
  bool error = false;                             // not played to a verdict: bad input, a crash, no report
  bool cancelled = false, started = false;        // stopped by SIGINT or SIGTERM, or never started for it
  std::string why;                                // the error, as the run said it
  std::string text;                               // what the run printed
  nlohmann::json runs = nlohmann::json::array();  // from the report
  // Runs with at least one failure, not failures: a run with three failed expectations adds 1.
  int failedRuns = 0;
};

// "1 file", "2 files": a count with its noun, as many as it counts.
std::string counted(std::size_t n, std::string_view noun) { return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s"); }

// The first bytes of a file, at most `budget` of them, for TopKeyScan: a large file of something
// else is neither read whole nor held.
class FilePrefix {
 public:
  FilePrefix(const fs::path& file, std::uintmax_t budget) : in_(file, std::ios::binary), left_(budget) {}
  bool opened() const { return static_cast<bool>(in_); }
  bool cut() const { return cut_; }  // the budget ran out before the file did
  int operator()() {
    if (at_ == size_) {
      if (left_ == 0) {
        cut_ = in_.peek() != std::ifstream::traits_type::eof();
        return -1;
      }
      in_.read(buffer_, static_cast<std::streamsize>(std::min<std::uintmax_t>(sizeof buffer_, left_)));
      size_ = static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount()));
      at_ = 0;
      left_ -= size_;
      if (size_ == 0) return -1;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }

 private:
  std::ifstream in_;
  std::uintmax_t left_;
  bool cut_ = false;
  std::size_t at_ = 0, size_ = 0;
  char buffer_[1 << 16];
};

// A file under a folder is a scenario when it is an object with "game" or "runs"; one that is no
// JSON at all is taken too, so that a broken scenario is reported rather than skipped. Its keys
// are read up to the first that settles it, and no further than a level or scenario file may be
// long.
bool isScenario(const fs::path& p) {
  auto prefix = std::make_unique<FilePrefix>(p, 64u << 20);
  if (!prefix->opened()) return true;  // its run will say why it cannot be read
  TopKeyScan scan(*prefix);
  const auto ended = scan.scan([](std::string_view key, bool) { return key != "game" && key != "runs"; });
  using Ended = TopKeyScan<FilePrefix>::Ended;
  return ended == Ended::Stopped || (ended == Ended::Broken && !prefix->cut());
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

// What a run of `run --report` said of its file.
void finish(Job& j, const Child& c) {
  j.seconds = c.seconds;
  j.text = c.text;
  j.started = c.started;
  if (c.cancelled) {
    j.cancelled = true;
    j.why = fmt::format("cancelled: stopped by SIG{} after {:.2f} s", sigabbrev_np(WTERMSIG(c.status)), j.seconds);
    return;
  }
  const int code = c.exitCode();
  const nlohmann::json report = nlohmann::json::parse(readAll(j.report), nullptr, false);
  if ((code == 0 || code == 1) && report.is_object() && report.contains("runs")) {
    j.runs = report["runs"];
    for (auto& r : j.runs) j.failedRuns += !r["failures"].empty();
    return;
  }
  j.error = true;
  j.why = c.errorLines();
}

// Both arguments must have the keys and types that `run --report` writes, as get throws on a wrong
// type. The run number already counts from 1.
std::string failureLine(const nlohmann::json& run, const nlohmann::json& f) {
  return fmt::format("run {} frame {} (t={:.3f} s): {}: expected {}, found {}", run["run"].get<int>(), f["frame"].get<long>(),
                     f["time"].get<double>(), f["what"].get<std::string>(), f["expected"].get<std::string>(),
                     f["found"].get<std::string>());
}

// What a finished file says on the terminal: nothing more for a pass (unless asked), its failures or its error.
// A file's name on the terminal: control characters and bytes that are not UTF-8 escaped.
std::string shown(const fs::path& p) { return escapedForTerminal(p.string()); }

void report(std::ostream& o, const Job& j, bool verbose) {
  if (j.cancelled) {
    o << fmt::format("CANCELLED {} ({:.2f} s)\n", shown(j.file), j.seconds);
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
  std::vector<JunitSuite> suites;
  for (const Job& j : jobs) {
    const Counts c = countOf(j);
    std::string classname = j.file.string();
    if (classname.size() > 5 && classname.ends_with(".json")) classname.resize(classname.size() - 5);
    std::replace(classname.begin(), classname.end(), '/', '.');
    JunitSuite suite{j.file.string(), c.runs, c.failed, c.errors + c.cancelled, j.seconds, {}};
    if (j.cancelled)
      suite.cases.push_back({classname, j.file.filename().string(), j.seconds, JunitCase::Outcome::Error,
                             j.started ? j.why : "cancelled before it started", "", ""});
    if (j.error)
      suite.cases.push_back({classname, j.file.filename().string(), j.seconds, JunitCase::Outcome::Error,
                             j.why.substr(0, j.why.find('\n')), j.text.empty() ? j.why : j.text, ""});
    long frames = 0;
    for (auto& r : j.runs) frames += r["frames"].get<long>();
    for (auto& r : j.runs) {
      const double share = frames > 0 ? j.seconds * r["frames"].get<double>() / static_cast<double>(frames) : 0;
      // Named after the run, never after how it went, so that CI follows one test case run after run.
      const std::string name = r.value("name", "").empty()
                                   ? fmt::format("{} run {}", r["source"].get<std::string>(), r["run"].get<int>())
                                   : r["name"].get<std::string>();
      JunitCase run{classname, name, share, JunitCase::Outcome::Passed, "", "", ""};
      if (!r["failures"].empty()) {
        run.outcome = JunitCase::Outcome::Failed;
        run.message = fmt::format("{} of {} expectations failed", r["failures"].size(), r["expectations"].get<int>());
        for (auto& f : r["failures"]) run.text += failureLine(r, f) + "\n";
        run.failureType = "expectation";
      }
      suite.cases.push_back(std::move(run));
    }
    suites.push_back(std::move(suite));
  }
  mk::writeJunit(out, "missionkit", suites, seconds);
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
  Cancelling cancel;
  ScratchFolder scratch("missionkit-test");
  // A folder that could not be looked into may hold scenarios: an error, never a silent pass. Its
  // entries come after the files'.
  std::vector<Job> all(files.size() + found.unreadable.size());
  std::vector<Child> children(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    all[i].file = files[i];
    all[i].report = scratch / fmt::format("{}.json", i);
    children[i].args = {"run", files[i].string(), "--report", all[i].report.string()};
    for (std::string& a : saveArgs(o, files[i], i)) children[i].args.push_back(std::move(a));
    children[i].output = scratch / fmt::format("{}.out", i);
  }
  for (std::size_t i = 0; i < found.unreadable.size(); ++i) {
    Job& j = all[files.size() + i];
    j.file = found.unreadable[i].first;
    j.error = true;
    j.why = fmt::format("this folder cannot be read ({}), so its scenarios were not played", found.unreadable[i].second);
  }
  const bool live = !o.quiet && isatty(STDOUT_FILENO);
  const auto began = Clock::now();
  std::size_t done = 0;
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
  for (std::size_t i = files.size(); i < all.size(); ++i) finished(all[i]);
  runChildren(
      children, jobs,
      [&](std::size_t i) {
        finish(all[i], children[i]);
        finished(all[i]);
      },
      cancel);
  // Those a cancel left unstarted: counted in the summary, not each on a line.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!children[i].started) {
      all[i].cancelled = true;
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
  if (cancel.signal()) {
    long stopped = 0;
    for (const Job& j : all) stopped += j.cancelled && j.started;
    std::cout << fmt::format("cancelled by SIG{}: {} stopped while playing, {} not started\n", sigabbrev_np(cancel.signal()),
                             counted(static_cast<std::size_t>(stopped), "file"), sum.cancelled - stopped);
  }
  if (junit) writeJunit(*junit, all, seconds);
  if (cancel.signal()) {
    scratch.remove();
    cancel.endBySignal();
  }
  return sum.errors > 0 || sum.cancelled > 0 ? 2 : sum.failed > 0 ? 1 : 0;
}

}  // namespace mk
