#pragma once
// Event hooks: listeners wired in the level data (or added by code), called in order without arguments.
#include "platform/object.h"
#include "platform/types.h"

#include <functional>
#include <string>
#include <vector>

namespace mk {

struct Listener {
  ObjectRef target;
  std::string className;  // "AmmoMission" of "AmmoMission.SaveCivilian"
  std::string operation;  // "SaveCivilian"
  Arg arg;
};

class EventHook {
 public:
  // Hooks that call hooks are cut this deep, so a hook that reaches itself cannot exhaust the stack.
  static constexpr int kMaxDepth = 32;

  std::vector<Listener> listeners;
  std::string name;  // "field of 'object'" as the level data wired it, for the error when it is cut

  void addListener(std::function<void()> f) { code_.push_back(std::move(f)); }
  void removeAllListeners() { code_.clear(); }
  bool empty() const { return listeners.empty() && code_.empty(); }
  // Calls the wired listeners, then those added by code. A listener whose target is gone is skipped.
  void invoke() const;

 private:
  std::vector<std::function<void()>> code_;
};

}  // namespace mk
