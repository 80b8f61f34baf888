#include "host/recorder.h"

namespace mk {

namespace {
// Frame, times and kind first, then the fields in the order given, so a line reads left to right.
nlohmann::ordered_json head(long frame, double time, double clock, std::string_view ev) {
  nlohmann::ordered_json line;
  line["frame"] = frame;
  line["time"] = time;
  line["clock"] = clock;
  line["ev"] = ev;
  return line;
}
}  // namespace

void Recorder::event(std::string_view ev, std::initializer_list<TraceField> fields) {
  if (!out_) return;
  auto line = head(frame_, time_, clock_, ev);
  for (auto& f : fields) std::visit([&](auto& v) { line[std::string(f.key)] = v; }, f.value);
  *out_ << line.dump() << '\n';
}

void Recorder::event(std::string_view ev, nlohmann::ordered_json fields) {
  if (!out_) return;
  auto line = head(frame_, time_, clock_, ev);
  for (auto& [k, v] : fields.items()) line[k] = v;
  *out_ << line.dump() << '\n';
}

}  // namespace mk
