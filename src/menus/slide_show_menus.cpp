/*
 * Places the slide-show menus' buttons, boxes and pictures for a given screen size, and lists the
 * levels whose slides are missing. The layout functions keep no state, so the menu can ask them
 * again in each GUI pass. missingSlides reads the level data through a callback and returns
 * warnings without changing anything.
 */
#include "menus/slide_show_menus.h"

namespace mk {

namespace menu_layout {

namespace {
// A rectangle from terms computed in double: integer divisions already done, real ones not rounded.
Rect rect(double x, double y, double w, double h) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}
}  // namespace

Rect mainButton(int w, int h, int row) {
  const double top = row == 0 ? h / 3 : row == 1 ? h / 2 : h / 1.5;
  return rect(w / 1.7 - (w / 7), top, w / 6, h / 8);
}

// At height 1000 the rows are 111 apart from 166 down, so k = 2 starts at 388; the height equals
// the step, so rows touch without overlapping.
Rect levelButton(int w, int h, int k) { return rect(w / 1.9 - (w / 12), (h / 6) + k * (h / 9), w / 6, h / 9); }

Rect returnButton(int w, int h) { return rect(w / 2.07 - (w / 24), h / 20, w / 6, h / 9); }

Rect nextButton(int w, int h) { return rect(w / 1.3, h / 1.2, w / 6, h / 9); }

Rect controlsBox(int w, int h) { return rect(10, h / 6, w - 20, h - 130); }

Rect fullScreen(int w, int h) { return rect(0, 0, w, h); }

}  // namespace menu_layout

std::vector<std::string> missingSlides(const std::vector<std::string>& levelStrings, bool lastLevel, std::size_t entries,
                                       const std::function<std::size_t(std::size_t)>& slideCount) {
  std::vector<std::string> out;
  auto test = [&](std::size_t k, const std::string& what) {
    // The bound is tested first, as slideCount may index the entries unchecked.
    if (k >= entries) out.push_back(fmt::format("{} has no entry in imageClass: its scene loads without slides", what));
    else if (slideCount(k) == 0)
      out.push_back(fmt::format("{} has no pictures in imageClass/{}/imageSlides: its scene loads without slides", what, k));
  };
  if (lastLevel) test(0, "the last-level slide show (level 0)");
  else
    for (std::size_t k = 0; k < levelStrings.size(); ++k) test(k, fmt::format("level {} ('{}')", k, levelStrings[k]));
  return out;
}

}  // namespace mk
