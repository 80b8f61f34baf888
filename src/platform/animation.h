#pragma once
// Animation: a state machine with trigger and bool parameters, and clip animations that cross-fade.
#include "platform/declare.h"

#include <map>
#include <vector>

namespace mk {

// Level data can make a trigger call an operation after a while: how a fade animation reports its end.
struct AnimatorEvent {
  std::string trigger;
  double after = 0;
  ObjectRef target;  // defaults to the animator's own object
  std::string className, operation;
};

namespace fieldtypes {
extern const FieldType animatorEvents;  // "call" is checked against its target, the own object by default
}
template <>
struct FieldTypeOf<std::vector<AnimatorEvent>> {
  static const FieldType& get() { return fieldtypes::animatorEvents; }
};

class Animator final : public Component {
 public:
  std::vector<AnimatorEvent> events;

  void setTrigger(const std::string& name);
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  int triggerCount(const std::string& name) const;
  // For level data: a button or event hook can set a trigger ("arg": its name).
  void SetTrigger(std::string name) { setTrigger(name); }
  static void declare(Declare<Animator>& d) { d.field("events", &Animator::events).op("SetTrigger", &Animator::SetTrigger); }

 private:
  Sequence callAfter(AnimatorEvent e);
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, int, std::less<>> triggers_;
};

class Animation final : public Component {
 public:
  std::vector<std::string> clips;
  std::string playing;

  void crossFade(const std::string& clip);
  void CrossFade(std::string clip) { crossFade(clip); }
  static void declare(Declare<Animation>& d) { d.field("clips", &Animation::clips).op("CrossFade", &Animation::CrossFade); }
};

}  // namespace mk
