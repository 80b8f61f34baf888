#pragma once
// When something given at a time is due: at the first frame (or moment) whose time is at or after
// it. One rule and one epsilon for the runner's steps and length, the world's waits and removals and
// the viewer's script and screenshot, so that 60 frames of 1/60 s make exactly one second.
#include <algorithm>
#include <cmath>

namespace mk {

inline constexpr double kTimeEpsilon = 1e-9;

// Whether a time `now` has reached `at`.
inline bool reached(double now, double at) { return now + kTimeEpsilon >= at; }

// The real time at which a frame starts.
inline double frameStart(long frame, int fps) { return static_cast<double>(frame) / fps; }

// Whether something at real time `at` is due by the start of `frame`.
inline bool dueBy(double at, long frame, int fps) { return reached(frameStart(frame, fps), at); }

// The frame in which something at real time `at` is due: the first whose start has reached it.
inline long dueFrame(double at, int fps) {
  long f = std::max(0L, static_cast<long>(std::ceil((at - kTimeEpsilon) * fps)));
  while (f > 0 && dueBy(at, f - 1, fps)) --f;  // the estimate's rounding, either way
  while (!dueBy(at, f, fps)) ++f;
  return f;
}

}  // namespace mk
