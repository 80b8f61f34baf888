#pragma once
// The viewer's frame loop in a browser page, which may not wait: the browser calls back once an
// animation frame, and each callback plays the game frames that are due by then.
#include <functional>

namespace mk::web {

struct FrameLoop {
  std::function<bool()> frame;           // one game frame; false when the session is over
  std::function<double()> frameSeconds;  // the real time a frame stands for (0: as fast as they draw)
  std::function<int()> finish;           // after the last frame: the outputs written, the exit status
};

// Starts the loop and returns at once. When the session ends, or a frame throws, the page hears of
// it through Module.sessionEnded(status, message) (status 2 with the error's text).
void playInBrowser(FrameLoop loop);

}  // namespace mk::web
