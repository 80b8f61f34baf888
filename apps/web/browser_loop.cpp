#include "web/browser_loop.h"

#include <emscripten.h>

#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace mk::web {

namespace {

// At most this many game frames in one animation frame, and no more than this far behind: a tab
// that was hidden for a while does not race to catch up, as the native viewer does not.
constexpr int kMostFramesAtOnce = 4;
constexpr double kFallenBehindMs = 250;
constexpr double kUnpacedBudgetMs = 12;

struct Loop {
  FrameLoop calls;
  double nextMs = -1;  // when the next game frame is due, on the page's clock
};
std::unique_ptr<Loop> loop;

void ended(int status, const std::string& message) {
  emscripten_cancel_main_loop();
  loop.reset();  // the session's window, files and store closed before the page hears of it
  EM_ASM(
      {
        if (Module.sessionEnded) Module.sessionEnded($0, UTF8ToString($1));
      },
      status, message.c_str());
}

void tick() {
  Loop& l = *loop;
  try {
    const double now = emscripten_get_now();
    const double frameMs = 1000 * l.calls.frameSeconds();
    if (l.nextMs < 0 || now - l.nextMs > kFallenBehindMs) l.nextMs = now;
    bool more = true;
    if (frameMs <= 0) {
      // As fast as they draw: frames until most of a display's frame is spent.
      do more = l.calls.frame();
      while (more && emscripten_get_now() - now < kUnpacedBudgetMs);
    } else {
      for (int n = 0; more && n < kMostFramesAtOnce && l.nextMs <= now; ++n) {
        more = l.calls.frame();
        l.nextMs += frameMs;
      }
    }
    EM_ASM({
      if (Module.framesPlayed) Module.framesPlayed();
    });
    if (!more) {
      const int status = l.calls.finish();
      ended(status, "");
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    ended(2, e.what());
  }
}

}  // namespace

void playInBrowser(FrameLoop calls) {
  loop = std::make_unique<Loop>(Loop{std::move(calls)});
  EM_ASM({
    if (Module.sessionBegan) Module.sessionBegan();
  });
  // 0: at the browser's own rate (requestAnimationFrame); the session lives on when main returns.
  emscripten_set_main_loop(tick, 0, 0);
}

}  // namespace mk::web
