#pragma once
// Timed subtitles. The `TextTriggerNew` family shows a text object the level data built and, after
// `waitTime` whole seconds, hides or destroys it; every start of `WaitForSec` runs on its own, so a
// held "Use" starts one a physics step and the first to end decides.
//
// | Class             | Fires on               | Test                  | At the end of the wait              |
// |-------------------|------------------------|-----------------------|-------------------------------------|
// | `TextTriggerNew1` | entry                  | tag "Player"          | destroy `textObject` and itself     |
// | `TextTriggerNew2` | every physics step in  | "Use" held, "Player"  | deactivate `textObject`             |
// | `TextTriggerNew3` | every physics step in  | "Use" held, "Player"  | destroy `textObject` and itself     |
//
// `TriggerBox2` is a general trigger box: on an entry it may draw a subtitle in the GUI pass, play a
// sound, call an operation by name, cross-fade an animation, create a copy and switch an object,
// each only when configured, for `triggerCount` entries; the next entry removes it.
#include "platform/gizmos.h"
#include "platform/switching.h"

#include <fmt/format.h>

#include <string>

namespace mk {

struct TextTriggerRow {
  Reach reach;
  bool destroysAtEnd;  // the text object and the trigger itself; otherwise the text is only hidden
};

// clang-format off
inline constexpr TextTriggerRow kTextTriggerNew1{{.hook = Hook::Enter, .tag = "Player"},                   true};
inline constexpr TextTriggerRow kTextTriggerNew2{{.hook = Hook::Stay, .use = Use::Held, .tag = "Player"}, false};
inline constexpr TextTriggerRow kTextTriggerNew3{{.hook = Hook::Stay, .use = Use::Held, .tag = "Player"}, true};
// clang-format on

template <class Self, const TextTriggerRow& Row>
class TextTrigger : public Component {
 public:
  ObjectRef textObject;
  int waitTime = 0;

  void onFirstFrame() override { deactivate(textObject); }
  void onTriggerEnter(Collider& other) override { fire(Hook::Enter, other); }
  void onTriggerStay(Collider& other) override { fire(Hook::Stay, other); }

  static void declare(Declare<Self>& d) {
    d.about(fmt::format(
        "A timed subtitle: the text object (built in the level data, hidden at the first frame) is shown when {}, "
        "and waitTime seconds later {}.{}",
        reachWords(Row.reach), Row.destroysAtEnd ? "it is destroyed, and the trigger with it" : "it is hidden again",
        Row.reach.hook == Hook::Stay ? " Each physics step with \"Use\" held starts a wait of its own; the first to end decides."
                                     : ""));
    declareReach(d, Row.reach);
    d.example(fmt::format(R"([ {{ "id": "subtitleZone", "position": [0, 1, 5], "collider": {{ "box": [4, 2, 2], "trigger": true }},
    "components": [ {{ "type": "{}", "textObject": "subtitle", "waitTime": 3 }} ] }},
  {{ "id": "subtitle", "components": [ {{ "type": "Text", "text": "Where is everyone?" }} ] }} ])",
                          d.name()));
    d.field("textObject", &Self::textObject).doc("The subtitle's object (a Text, an Image).").skipsIfEmpty("nothing is shown");
    d.field("waitTime", &Self::waitTime).doc("How long the subtitle stays.").unit("s");
  }

 private:
  void fire(Hook h, Collider& other) {
    if (!gate_.pass(Row.reach, h, other, host())) return;
    activate(textObject);
    begin(WaitForSec(), "WaitForSec");
  }

  Sequence WaitForSec() {
    co_await seconds(waitTime);
    if constexpr (Row.destroysAtEnd) {
      destroy(textObject);
      destroy(object().ref());
    } else {
      deactivate(textObject);
    }
  }
  ReachGate gate_;
};

class TextTriggerNew1 final : public TextTrigger<TextTriggerNew1, kTextTriggerNew1> {};
class TextTriggerNew2 final : public TextTrigger<TextTriggerNew2, kTextTriggerNew2> {};
class TextTriggerNew3 final : public TextTrigger<TextTriggerNew3, kTextTriggerNew3> {};


// The subtitle's rectangle: 200 by 100 pixels standing on the bottom edge, centred across
// (the half width on integers, the remainder dropped).
Rect subtitleRect(int screenWidth, int screenHeight);

class TriggerBox2 final : public Component {
 public:
  static constexpr const char* kDefaultText = "Subtitle text here...";

  ObjectRef animationTarget;
  float audioVolume = 0;
  bool isEnabled = false;
  bool gotext = false;
  ObjectRef messageTarget;
  std::string playAnimation;
  Sound playAudio;
  std::string sendMessage;
  std::string showText = kDefaultText;
  ObjectRef spawnTemplate;
  Vec3 spawnPosition{0};
  TextStyle style;
  ObjectRef activationTarget;
  Color textColor{0, 0, 0, 0};
  std::string textFont;  // a font asset name; empty: the host's default font
  FontStyle textFontStyle = FontStyle::Normal;
  int textSize = 18;
  float textTime = 0;
  std::string triggerByTag1 = "Player";
  std::string triggerByTag2;
  int triggerCount = 1;
  Color triggerboxColor{0, 0, 0, 0};
  bool onetime = false;  // the editor has placed spawnPosition since the scene was opened

  void onCreate() override;
  void onTriggerEnter(Collider& other) override;
  void onGui() override;

  void onEditorFrame() override;
  void onEditorDraw(Gizmos& gizmos) override;

  static void declare(Declare<TriggerBox2>& d);

 private:
  Sequence textCount();
};

}  // namespace mk
