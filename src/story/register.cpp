// Registers the component classes of this folder.
#include "platform/declare.h"
#include "story/jumpscares.h"
#include "story/story_triggers.h"
#include "story/subtitles.h"

namespace mk {

// A trigger added to story_triggers.h needs three things to be usable in a level: its SwitchRow,
// its final class and a line here. Levels select a component by the string given here, in the
// "type" of a components entry, so changing a string means changing the level data too.
void registerStory(Registry& r) {
  r.family("story", "Story events",
           "Scripted events: trigger volumes that switch parts of the level on and off when the player walks in, subtitles shown "
           "for a time, and jump-scares. Levels chain their events by activating the next trigger.");
  r.add<NewTrigger>("NewTrigger");
  r.add<NewTrigger2>("NewTrigger2");
  r.add<NewTrigger2a>("NewTrigger2a");
  r.add<NewTrigger3>("NewTrigger3");
  r.add<NewTrigger3T>("NewTrigger3T");
  r.add<NewTriggerEnd>("NewTriggerEnd");
  r.add<NewTriggerEndSound>("NewTriggerEndSound");
  r.add<NewTriggerExp>("NewTriggerExp");
  r.add<NewTriggerFalse>("NewTriggerFalse");
  r.add<NewTriggerFinal>("NewTriggerFinal");
  r.add<NewTriggerKey>("NewTriggerKey");
  r.add<NewTriggerKey1>("NewTriggerKey1");
  r.add<NewTriggerKeyOBJ>("NewTriggerKeyOBJ");
  r.add<NewTriggerObjective3>("NewTriggerObjective3");
  r.add<NewTriggerSoldier>("NewTriggerSoldier");
  r.add<NewTriggerTF>("NewTriggerTF");
  r.add<NewTriggerTF2>("NewTriggerTF2");
  r.add<New2TriggerSoldier>("New2TriggerSoldier");

  // These three share the TextTrigger template and differ only in their TextTriggerRow, whereas
  // TriggerBox2 below has hooks, state and a declare of its own.
  r.add<TextTriggerNew1>("TextTriggerNew1");
  r.add<TextTriggerNew2>("TextTriggerNew2");
  r.add<TextTriggerNew3>("TextTriggerNew3");
  r.add<TriggerBox2>("TriggerBox2");

  r.add<Jumpscare>("Jumpscare");
  r.add<CorroutineExamples>("CorroutineExamples");
}

}  // namespace mk
