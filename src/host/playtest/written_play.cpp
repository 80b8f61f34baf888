/*
 * Lays JSON runs out as scenario text. writtenPlays writes the frame of the file and calls runText
 * for a run, which puts values on single lines through text. stepTime stands apart and picks the
 * time that a step carries.
 */
#include "host/playtest/written_play.h"

#include "host/frame/due.h"

#include <cmath>

namespace mk {

using nlohmann::ordered_json;

namespace {

// JSON as the project's scenarios are written: a space after each colon and comma, inside braces,
// and whole numbers without a decimal point.
std::string text(const ordered_json& v) {
  if (v.is_object()) {
    if (v.empty()) return "{}";
    std::string out = "{ ";
    bool first = true;
    for (auto& [k, x] : v.items()) {
      out += (first ? "" : ", ") + ordered_json(k).dump() + ": " + text(x);
      first = false;
    }
    return out + " }";
  }
  if (v.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + text(v[i]);
    return out + "]";
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // 2.0 comes out as 2. Below 1e15 the cast to long long fits and loses nothing; 0.5 and larger
    // numbers fall through to dump.
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  }
  return v.dump();
}

// A run's keys on its first lines, its steps a line each, indented by `pad`.
std::string runText(const ordered_json& run, const std::string& pad) {
  std::string out = "{ ";
  bool first = true;
  for (auto& [k, v] : run.items()) {
    // Held back so that the steps come last, wherever the run has them.
    if (k == "steps") continue;
    out += (first ? "" : ",\n" + pad + "  ") + ordered_json(k).dump() + ": " + text(v);
    first = false;
  }
  if (run.contains("steps")) {
    out += std::string(first ? "" : ",\n" + pad + "  ") + "\"steps\": [\n";
    const auto& steps = run["steps"];
    for (std::size_t i = 0; i < steps.size(); ++i) out += pad + "    " + text(steps[i]) + (i + 1 < steps.size() ? ",\n" : " ]");
    if (steps.empty()) out += pad + "  ]";
  }
  return out + " }";
}

}  // namespace

double stepTime(long frame, int fps) {
  const double exact = frameStart(frame, fps);
  // Cut to milliseconds, 0.016667 to 0.016; the small addend keeps a product such as 49.9999999999
  // from flooring to 49. The cut time is used only if dueFrame still gives this frame.
  const double shorter = std::floor(exact * 1000 + 1e-6) / 1000;
  return dueFrame(shorter, fps) == frame ? shorter : exact;
}

std::string writtenPlays(const std::vector<ordered_json>& runs, const std::string& game) {
  std::string out = "{ \"game\": " + ordered_json(game).dump() + ",\n";
  if (runs.size() == 1) {
    // runText opens with a brace and a blank; dropping those two characters lets the run's keys
    // continue the object that "game" opened, and runText's last brace closes it.
    const std::string run = runText(runs.front(), "");
    return out + "  " + run.substr(2) + "\n";
  }
  out += "  \"runs\": [\n";
  for (std::size_t i = 0; i < runs.size(); ++i)
    out += "    " + runText(runs[i], "    ") + (i + 1 < runs.size() ? ",\n" : " ] }\n");
  return out;
}

}  // namespace mk
