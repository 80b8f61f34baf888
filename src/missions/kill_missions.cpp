// The survival clock and the level manager. The kill counters are mission counters and the time
// limit is the defend zones' countdown begun at creation (header).
#include "missions/kill_missions.h"

#include <fmt/format.h>

namespace mk {

void SurviveMission::onCreate() { activate(TextObj); }

// The line is written before the frame's time is added, so it shows the time up to the last frame.
void SurviveMission::onFrame() {
  if (Text* t = countdownText.get()) t->setText(fmt::format("Survived = {:.1f}", timePassed));
  timePassed += static_cast<float>(host().deltaTime());
}

// The marks are kept in single precision, so readings closer than this are taken as the same
// instant: a wait of exactly 3 s of frames is "3 or less" and needs one more frame.
namespace {
constexpr double kSameInstant = 1e-4;
}

bool LevelManager::waitedSince(float mark) const { return host().clock() - mark > kWait + kSameInstant; }

void LevelManager::onFrame() {
  timeNow_ = static_cast<float>(host().clock());
  enemy_ = host().countWithTag("Flesh");
  if (enemy_ > 0) return;
  if (!tempReturn_) {
    tempTime_ = timeNow_;
    tempReturn_ = true;
  }
  if (!waitedSince(tempTime_)) return;
  if (!oneShot_) {
    oneShot_ = true;
    time_ = timeNow_;
  }
  if (waitedSince(time_) && !isLast) activate(ObjTrigger1);
}

}  // namespace mk
