#pragma once
// The trace: one writer of the frames' events (frame_events.h), a JSON line each when asked for,
// and the tallies tests read.
#include "host/frame/frame_events.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace mk {

class Recorder : public EventTally {
 public:
  void setOutput(std::ostream* out) { out_ = out; }
  // The frame the events that follow belong to.
  void setFrame(long frame, double time, double clock) {
    frame_ = frame;
    time_ = time;
    clock_ = clock;
  }
  // Writes the event's line (with an output) and counts it.
  void record(const FrameEvent& e);

  nlohmann::json lastGui = nlohmann::json::array();  // the last GUI pass's draw list, as the trace writes it

 private:
  std::ostream* out_ = nullptr;
  long frame_ = 0;
  double time_ = 0, clock_ = 0;
};

// Draw lists as the trace writes them (and as expectations give them).
nlohmann::json guiDrawsJson(const std::vector<GuiDraw>& draws);
nlohmann::json gizmoDrawsJson(const std::vector<GizmoDraw>& draws);

}  // namespace mk
