/*
 * Keeps the virtual buttons, keys and click that components read during a frame. Input calls pass
 * through given(), which applies them at once inside beginFrame's callback and otherwise queues
 * them for the next frame. Last frame's state is cleared before the queue runs, so queued input
 * lasts its full frame.
 */
#include "host/frame/input.h"

namespace mk {

void VirtualInput::beginFrame(const std::function<void()>& apply) {
  for (auto& b : down_)
    if (pressedOnly_.count(b)) held_.erase(b);
  pressedOnly_.clear();
  down_.clear();
  keysDown_.clear();
  click_.reset();
  for (auto& q : queued_) q();
  queued_.clear();
  inStepOne_ = true;
  if (apply) apply();
  inStepOne_ = false;
}

void VirtualInput::given(std::function<void()> apply) {
  if (inStepOne_) apply();
  else queued_.push_back(std::move(apply));
}

void VirtualInput::press(const std::string& name) {
  given([this, name] {
    // A press of a button that is already held leaves it out of pressedOnly_, so the next
    // beginFrame does not end the hold.
    if (!held_.count(name)) pressedOnly_.insert(name);
    held_.insert(name);
    down_.insert(name);
  });
}

void VirtualInput::hold(const std::string& name) {
  given([this, name] {
    // Holding a button that is already held gives no second down.
    if (!held_.count(name)) down_.insert(name);
    held_.insert(name);
    pressedOnly_.erase(name);
  });
}

void VirtualInput::release(const std::string& name) {
  given([this, name] { held_.erase(name); });
}

void VirtualInput::pressKey(Key k) {
  given([this, k] { keysDown_.insert(k); });
}

void VirtualInput::clickAt(float x, float y) {
  given([this, x, y] { click_ = std::make_pair(x, y); });
}

bool VirtualInput::takeClick(Rect r) {
  if (!click_ || !r.contains(click_->first, click_->second)) return false;
  click_.reset();
  return true;
}

}  // namespace mk
