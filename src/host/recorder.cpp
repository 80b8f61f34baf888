#include "host/recorder.h"

namespace mk {

void Recorder::event(std::string_view ev, std::initializer_list<TraceField> fields) {
  if (!out_) return;
  nlohmann::json j = nlohmann::json::object();
  for (auto& f : fields) std::visit([&](auto& v) { j[std::string(f.key)] = v; }, f.value);
  event(ev, std::move(j));
}

void Recorder::event(std::string_view ev, nlohmann::json fields) {
  if (!out_) return;
  // Frame, times and kind first, so a line reads left to right.
  nlohmann::ordered_json line;
  line["frame"] = frame_;
  line["time"] = time_;
  line["clock"] = clock_;
  line["ev"] = ev;
  for (auto& [k, v] : fields.items()) line[k] = v;
  *out_ << line.dump() << '\n';
}

}  // namespace mk
