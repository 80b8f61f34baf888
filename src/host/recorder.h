#pragma once
// What a run did: the trace (JSON lines, when asked for) and the tallies the expectations read.
#include "platform/host.h"

#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace mk {

class Recorder {
 public:
  void setOutput(std::ostream* out) { out_ = out; }
  void setFrame(long frame, double time, double clock) {
    frame_ = frame;
    time_ = time;
    clock_ = clock;
  }
  void event(std::string_view ev, std::initializer_list<TraceField> fields);
  void event(std::string_view ev, nlohmann::ordered_json fields);

  std::vector<std::string> logLines;
  std::map<std::string, int, std::less<>> sounds;  // plays by clip name
  std::map<std::string, int, std::less<>> ads;     // requests by name ("network.show", ...)
  std::vector<std::string> opened;
  bool quit = false;
  nlohmann::json lastGui = nlohmann::json::array();  // the last GUI pass's draw list
  nlohmann::json lastGizmos = nlohmann::json::array();  // the last edit-mode frame's gizmo draws

 private:
  std::ostream* out_ = nullptr;
  long frame_ = 0;
  double time_ = 0, clock_ = 0;
};

}  // namespace mk
