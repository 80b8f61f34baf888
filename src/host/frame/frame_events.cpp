/*
 * Adds frame events to running totals: log lines and addresses in arrival order, sounds and
 * requests as counts.
 */
#include "host/frame/frame_events.h"

namespace mk {

// Ad and consent requests share one map; event kinds not tested here change nothing.
void EventTally::add(const FrameEvent& e) {
  if (const auto* log = std::get_if<Logged>(&e)) logLines.push_back(log->line);
  else if (const auto* sound = std::get_if<SoundPlayed>(&e)) ++sounds[sound->clip];
  else if (const auto* ad = std::get_if<AdRequested>(&e)) ++ads[ad->request];
  else if (const auto* consent = std::get_if<ConsentRequested>(&e)) ++ads[consent->request];
  else if (const auto* open = std::get_if<AddressOpened>(&e)) opened.push_back(open->address);
  else if (std::holds_alternative<QuitAsked>(e)) quit = true;
}

}  // namespace mk
