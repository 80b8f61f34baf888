#pragma once
// Virtual input: buttons held or pressed for one frame, keys, and a click at a screen point.
#include "platform/host.h"

#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

namespace mk {

// What the components read of the input: the virtual buttons, then the keys.
inline constexpr std::string_view kInputNames[] = {"Use", "Fire", "Escape", "Tab"};

class VirtualInput {
 public:
  // Step 1 of a frame: last frame's presses end, input given between frames applies, then `apply`.
  void beginFrame(const std::function<void()>& apply);

  void press(const std::string& button);  // down for this frame only
  void hold(const std::string& button);
  void release(const std::string& button);
  void pressKey(Key k);
  void clickAt(float x, float y);

  bool held(std::string_view button) const { return held_.find(button) != held_.end(); }
  bool down(std::string_view button) const { return down_.find(button) != down_.end(); }
  bool keyDown(Key k) const { return keysDown_.count(k) > 0; }
  // This frame's click, when it falls in `r`; the first button under it takes it.
  bool takeClick(Rect r);

 private:
  void given(std::function<void()> apply);  // now in step 1, else in the next frame's step 1

  std::set<std::string, std::less<>> held_, down_, pressedOnly_;
  std::vector<std::function<void()>> queued_;
  bool inStepOne_ = false;
  std::set<Key> keysDown_;
  std::optional<std::pair<float, float>> click_;
};

}  // namespace mk
