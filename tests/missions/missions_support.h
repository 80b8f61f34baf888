#pragma once
// Small helpers shared by the missions tests.
#include "tests/support/harness.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace mk::testing {

// Keeps the trace of a harness and hands back the events of one kind.
class TraceLog {
 public:
  explicit TraceLog(Harness& h) { h.rec().setOutput(&out_); }
  std::vector<nlohmann::json> events(std::string_view ev) const {
    std::vector<nlohmann::json> found;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["ev"] == ev) found.push_back(std::move(j));
    }
    return found;
  }

 private:
  std::ostringstream out_;
};

// The texts of the last GUI pass, in drawing order.
inline std::vector<std::string> guiTexts(Harness& h) {
  std::vector<std::string> out;
  for (auto& d : h.rec().lastGui)
    if (d.contains("text") && !d["text"].get<std::string>().empty()) out.push_back(d["text"]);
  return out;
}

}  // namespace mk::testing
