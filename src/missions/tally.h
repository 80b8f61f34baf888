#pragma once
// Counted collection with an on-screen tally: on the player's view, counts the active "Objective"
// objects at creation, takes them by look and "Use", and in the GUI pass draws the hand icon, the
// tally "Collected n/max <noun>" for 2 s after each take and, once all are taken, a closing message
// for 2 s that switches the configured objects 1 s into it.
//
// | Class             | Reach   | Tally noun      | Closing text                                         | waitForObj                   |
// |-------------------|---------|-----------------|------------------------------------------------------|------------------------------|
// | `Objective1Script`| 5 units | " Red Balloons" | "All Red Balloons Collected. Get Back In Your Car!"  | -ObjTrigger1 +ObjTrigger2    |
// | `Objective2Script`| 3 units | " Teddy Bears"  | "All Teddy Bears Collected. Get Out Of Here!!!."     | +ObjTrigger +Obj1Trigger -Obj2Trigger -Obj3Trigger |
#include "platform/declare.h"
#include "platform/switching.h"

#include <fmt/format.h>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

struct TallyRow {
  float reach;
  std::string_view noun;
  std::string_view closing;
  SwitchList onComplete;  // applied by waitForObj
};

inline constexpr TallyRow kObjective1Script{.reach = 5.0f,
                                            .noun = " Red Balloons",
                                            .closing = "All Red Balloons Collected. Get Back In Your Car!",
                                            .onComplete = {Off("ObjTrigger1"), On("ObjTrigger2")}};
inline constexpr TallyRow kObjective2Script{
    .reach = 3.0f,
    .noun = " Teddy Bears",
    .closing = "All Teddy Bears Collected. Get Out Of Here!!!.",
    .onComplete = {On("ObjTrigger"), On("Obj1Trigger"), Off("Obj2Trigger"), Off("Obj3Trigger")}};

// Screen rectangles of the drawing steps, from the integer screen size.
Rect tallyIconRect(int w, int h);
Rect tallyTextRect(int w, int h);
Rect tallyClosingRect(int w, int h);

class Tally : public Component, public SwitchTargets {
 public:
  Picture textureIcon;
  TextStyle keyFont;  // configured, never used
  TextStyle fontToUse;
  bool looking = false;
  int collectedKeys = 0;
  Sound pickupSound;
  std::vector<ObjectRef> keys;  // the objects counted at creation; kept, not used further
  int maxKeys = 0;
  bool keyCollected = false;
  bool takeCounted = false;  // the level data's `once`: cleared when each tally display begins
  bool closingOver = false;  // the level data's `once2`: the closing message has had its 2 s

  std::string tallyText() const;

  void onCreate() override;
  void onFrame() override;
  void onGui() override;

 protected:
  Tally(const TallyRow& row, const SwitchFields& fields) : row_(row), fields_(fields) {}

 private:
  // Begun under the names "GUIcountdown" and "GUIcountdown2".
  Sequence hideTallyLater();
  Sequence endClosingLater();
  Sequence waitForObj();
  const TallyRow& row_;
  const SwitchFields& fields_;
};

template <class Self, const TallyRow& Row>
class TallyOf : public Tally {
 public:
  static constexpr SwitchFields kFields = Row.onComplete.fields();

  TallyOf() : Tally(Row, kFields) {}
  static void declare(Declare<Self>& d) {
    d.about(
         fmt::format("A counted collection with its own tally, on the player's view (the MainCamera's object). At its creation "
                     "it counts the active objects tagged \"Objective\"; every frame it casts a ray of {} units ahead, and "
                     "holding \"Use\" while it rests on one takes it (pickupSound, the object destroyed). The GUI pass draws "
                     "the hand icon while it looks at one, \"Collected n/max{}\" for 2 s after each take and, once all are "
                     "taken, \"{}\" for 2 s; 1 s into that message it {}.",
                     Row.reach, Row.noun, Row.closing, switchListWords(Row.onComplete)))
        .tag("Objective", TagRole::ActsOn, "counted at its creation and taken with the ray")
        .example(fmt::format(
            R"([ {{ "id": "player", "tag": "Player", "collider": {{ "capsule": {{ "radius": 0.4, "height": 1.8 }} }},
    "components": [ {{ "type": "Player" }} ],
    "children": [ {{ "id": "view", "position": [0, 0.7, 0],
                    "components": [ {{ "type": "MainCamera", "player": "player" }},
                                    {{ "type": "{}", "textureIcon": "hand.png", "pickupSound": "take.wav", "{}": "exit" }} ] }} ] }},
  {{ "id": "exit", "active": false }},
  {{ "id": "thing1", "tag": "Objective", "position": [0, 1.7, 3], "collider": {{ "box": [0.5, 0.5, 0.5] }} }} ])",
            d.name(), kFields.names[0]));
    d.field("textureIcon", &Self::textureIcon).doc("The hand icon drawn while the ray rests on an item.");
    d.field("keyFont", &Self::keyFont).doc("Not used.");
    d.field("fontToUse", &Self::fontToUse).doc("The style of the tally and the closing message.");
    declareTargets(d, kFields);
    docSwitches(d, Row.onComplete, "1 s into the closing message");
    d.field("looking", &Self::looking, Visibility::Private);
    d.field("collectedKeys", &Self::collectedKeys, Visibility::Private);
    d.field("pickupSound", &Self::pickupSound).doc("Played at the view for each item taken.");
    d.field("maxKeys", &Self::maxKeys, Visibility::Private);
    d.field("keyCollected", &Self::keyCollected, Visibility::Private);
    d.field("once", &Self::takeCounted, Visibility::Private);
    d.field("once2", &Self::closingOver, Visibility::Private);
  }
};

class Objective1Script final : public TallyOf<Objective1Script, kObjective1Script> {};
class Objective2Script final : public TallyOf<Objective2Script, kObjective2Script> {};

}  // namespace mk
