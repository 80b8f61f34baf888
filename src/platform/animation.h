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
  static void declare(Declare<Animator>& d) {
    d.about(
         "An animation state machine with trigger and bool parameters. Level data gives it events: setting a "
         "trigger calls an operation after a while, which is how a fade reports that it is over (an unlock "
         "trigger's OnFadeComplete).")
        .field("events", &Animator::events)
        .doc(
            "[ { \"trigger\", \"after\" (seconds of scaled time), \"target\" (default: its own object), \"call\" } ]: "
            "setting that trigger calls the operation after that long.")
        .op("SetTrigger", &Animator::SetTrigger)
        .doc("Sets the trigger named by the argument.");
  }

 private:
  Sequence callAfter(AnimatorEvent e);
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, int, std::less<>> triggers_;
};

class Animation final : public Component {
 public:
  std::vector<std::string> clips;
  std::string playing;
  double fadeSeconds = 0;  // of the last cross-fade

  // Fades `clip` in over that many seconds and every other clip out.
  void crossFade(const std::string& clip, double seconds = kDefaultFade);
  void CrossFade(std::string clip) { crossFade(clip); }
  static void declare(Declare<Animation>& d) {
    d.about("A clip animation: cross-fades to a clip by name (a trigger box's playAnimation).")
        .field("clips", &Animation::clips)
        .doc("Its clips' names.")
        .op("CrossFade", &Animation::CrossFade)
        .doc("Fades to the clip named by the argument over 0.3 s.")
        .field("playing", &Animation::playing, Visibility::Private);
  }

  static constexpr double kDefaultFade = 0.3;
};

}  // namespace mk
