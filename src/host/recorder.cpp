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
  nlohmann::json line = {{"frame", frame_}, {"time", time_}, {"clock", clock_}, {"ev", ev}};
  for (auto& [k, v] : fields.items()) line[k] = v;
  *out_ << line.dump() << '\n';
}

}  // namespace mk
