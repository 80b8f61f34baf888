#include "suite.h"

#include "children.h"
#include "host/level/game.h"
#include "host/io/output_file.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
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
  std::string why;                                // the error, as the run said it
  std::string text;                               // what the run printed
  nlohmann::json runs = nlohmann::json::array();  // from the report
  int failedRuns = 0;
};

// "1 file", "2 files": a count with its noun, as many as it counts.
std::string counted(std::size_t n, std::string_view noun) { return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s"); }

// A file under a folder is a scenario when it is an object with "game" or "runs"; one that is no
// JSON at all is taken too, so that a broken scenario is reported rather than skipped.
bool isScenario(const fs::path& p) {
  const nlohmann::json doc = nlohmann::json::parse(readAll(p), nullptr, false);
  if (doc.is_discarded()) return true;
  return doc.is_object() && (doc.contains("game") || doc.contains("runs"));
}

std::vector<fs::path> findScenarios(const SuiteOptions& o) {
  std::vector<std::string> paths = o.paths;
  if (paths.empty()) paths.push_back("scenarios");
  std::vector<fs::path> out;
  for (const std::string& given : paths) {
    std::error_code ec;
    if (fs::is_regular_file(given, ec)) {
      out.push_back(given);
      continue;
    }
    if (!fs::is_directory(given, ec)) throw InputError(given, "", "is neither a scenario file nor a folder");
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(given, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec) && it->path().extension() == ".json" && isScenario(it->path())) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  if (!o.filter.empty())
    std::erase_if(out, [&](const fs::path& p) {
      return fnmatch(o.filter.c_str(), p.c_str(), 0) != 0 && fnmatch(o.filter.c_str(), p.filename().c_str(), 0) != 0;
    });
  return out;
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

std::string failureLine(const nlohmann::json& run, const nlohmann::json& f) {
  return fmt::format("run {} frame {} (t={:.3f} s): {}: expected {}, found {}", run["run"].get<int>(), f["frame"].get<long>(),
                     f["time"].get<double>(), f["what"].get<std::string>(), f["expected"].get<std::string>(),
                     f["found"].get<std::string>());
}

// What a finished file says on the terminal: nothing more for a pass (unless asked), its failures or its error.
void report(std::ostream& o, const Job& j, bool verbose) {
  if (j.error) {
    o << fmt::format("ERROR {} ({:.2f} s)\n", j.file.string(), j.seconds);
    std::string why = j.why;
    for (std::size_t at = 0; (at = why.find('\n', at)) != std::string::npos; at += 3) why.replace(at, 1, "\n  ");
    o << "  " << why << "\n";
  } else if (j.failedRuns > 0) {
    o << fmt::format("FAIL  {} ({} of {} failed, {:.2f} s)\n", j.file.string(), j.failedRuns, counted(j.runs.size(), "run"),
                     j.seconds);
    for (auto& r : j.runs)
      for (auto& f : r["failures"]) o << "  " << failureLine(r, f) << "\n";
  } else if (verbose) {
    o << fmt::format("PASS  {} ({}, {:.2f} s)\n", j.file.string(), counted(j.runs.size(), "run"), j.seconds);
  }
  if (verbose) o << j.text;
}

struct Counts {
  int runs = 0, passed = 0, failed = 0, errors = 0;
};

Counts countOf(const Job& j) {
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
    JunitSuite suite{j.file.string(), c.runs, c.failed, c.errors, j.seconds, {}};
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
  const std::vector<fs::path> files = findScenarios(o);
  // Checked before any scenario runs, and never one of them.
  std::optional<OutputFile> junit;
  if (!o.junit.empty()) junit.emplace(o.junit, "the JUnit report", files);
  if (files.empty()) {
    std::cerr << fmt::format("error: no scenario files{}{}\n", o.paths.empty() ? " under scenarios/" : " under the paths given",
                             o.filter.empty() ? "" : fmt::format(" match '{}'", o.filter));
    return 2;
  }
  const int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const ScratchFolder scratch("test");
  std::vector<Job> all(files.size());
  std::vector<Child> children(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    all[i].file = files[i];
    all[i].report = scratch / fmt::format("{}.json", i);
    children[i].args = {"run", files[i].string(), "--report", all[i].report.string()};
    for (std::string& a : saveArgs(o, files[i], i)) children[i].args.push_back(std::move(a));
    children[i].output = scratch / fmt::format("{}.out", i);
  }
  const bool live = !o.quiet && isatty(STDOUT_FILENO);
  const auto began = Clock::now();
  std::size_t done = 0;
  Counts sum;
  runChildren(children, jobs, [&](std::size_t i) {
    Job& j = all[i];
    finish(j, children[i]);
    ++done;
    const Counts c = countOf(j);
    sum.runs += c.runs, sum.passed += c.passed, sum.failed += c.failed, sum.errors += c.errors;
    if (live) std::cout << "\r\033[K";  // the progress line gives way
    else if (!o.quiet && !o.verbose && !j.error && j.failedRuns == 0)
      std::cout << fmt::format("PASS  {} ({}, {:.2f} s)\n", j.file.string(), counted(j.runs.size(), "run"), j.seconds);
    report(std::cout, j, o.verbose);
    if (live)
      std::cout << fmt::format("[{}/{} files] runs: {} passed, {} failed, {} errors", done, all.size(), sum.passed, sum.failed,
                               sum.errors)
                << std::flush;
  });
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  if (live) std::cout << "\r\033[K";
  std::vector<const Job*> slowest;
  for (const Job& j : all) slowest.push_back(&j);
  std::sort(slowest.begin(), slowest.end(), [](const Job* a, const Job* b) { return a->seconds > b->seconds; });
  slowest.resize(std::min<std::size_t>(3, slowest.size()));
  std::string slow;
  for (const Job* j : slowest) slow += fmt::format("{}{} {:.2f} s", slow.empty() ? "" : ", ", j->file.string(), j->seconds);
  // As many at once as there were files to play at once.
  const std::size_t together = std::min(all.size(), static_cast<std::size_t>(jobs));
  std::cout << fmt::format("{}, {} in {:.2f} s, {} at once: {} passed, {} failed, {}\n", counted(all.size(), "file"),
                           counted(sum.runs, "run"), seconds, together, sum.passed, sum.failed, counted(sum.errors, "error"))
            << "slowest: " << slow << "\n";
  if (junit) writeJunit(*junit, all, seconds);
  return sum.errors > 0 ? 2 : sum.failed > 0 ? 1 : 0;
}

}  // namespace mk
