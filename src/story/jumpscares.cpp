#include "story/jumpscares.h"

#include "platform/audio.h"
#include "platform/host.h"

#include <fmt/format.h>

namespace mk {

void Jumpscare::onFirstFrame() {
  triggerHit = false;
  deactivate(ScaryEmpty);
  warnMissing();
}

void Jumpscare::onFrame() {
  if (!triggerHit || hasPlayed) return;
  warnMissing();  // the scare object may have been removed since the first frame
  if (auto* source = object().get<AudioSource>()) source->play();
  activate(ScaryEmpty);
  hasPlayed = true;
  begin(RemoveOverTime(), "RemoveOverTime");
}

Sequence Jumpscare::RemoveOverTime() {
  co_await seconds(DisplayTime);
  deactivate(ScaryEmpty);
}

// A scare placed without its object or its sound goes on without them; the author hears of it once.
void Jumpscare::warnMissing() {
  if (warned_) return;
  const bool noObject = !ScaryEmpty;
  const bool noSound = object().get<AudioSource>() == nullptr;
  if (!noObject && !noSound) return;
  warned_ = true;
  const char* what = noObject && noSound ? "no ScaryEmpty and no audio source" : noObject ? "no ScaryEmpty" : "no audio source";
  host().log(LogLevel::Warning, fmt::format("Jumpscare on object '{}' has {}; the scare goes on without it", object().id(), what));
}

void CorroutineExamples::onFrame() {
  if (!host().buttonDown("Fire")) return;
  if (startCou) beginCounting();
  else stop(kSequence);
  startCou = !startCou;
}

// Begins a fresh instance of itself under the same name, so one stop by that name ends the loop.
Sequence CorroutineExamples::CountSeconds() {
  for (const char* line : {"1", "2", "3"}) {
    co_await seconds(1);
    host().log(LogLevel::Info, line);
  }
  beginCounting();
}

void CorroutineExamples::beginCounting() { begin(CountSeconds(), kSequence); }

}  // namespace mk
