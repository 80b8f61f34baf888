/*
 * Holds the one table of lint rule names, with a line of description for each. An object's ignore
 * list is checked against it and the schema's list of allowed names is made from it, so a row
 * added here is accepted in both places at once.
 */
#include "host/level/lint_rules.h"

namespace mk {

// Names are matched letter for letter against level data, so renaming a row makes files that still
// use the old name be refused.
const std::vector<LintRule>& lintRules() {
  // Built on the first call and kept until the program ends, so the reference stays valid and code
  // that runs while other files' statics are set up can call this too.
  static const std::vector<LintRule> all = {
      {"level-end-past-scenes", "a level end loads a build index past the game's scene list"},
      {"no-player", "a component acts on the player, and no object is tagged \"Player\""},
      {"no-main-camera", "a scene with a player has no MainCamera"},
      {"no-volume", "a component acts through a trigger volume its object does not have"},
      {"wrong-tag", "a component is found by a tag its object does not carry"},
      {"nothing-to-count", "a counter counts a tag no object carries, so its mission completes at once"},
      {"missing-component", "a component needs another on its own object"},
      {"switches-nothing", "a component that switches objects has none set"},
      {"key-without-door", "a key's name matches the key no locked door of the game needs"},
      {"lock-without-key", "a locked door needs a key that no object of the game gives"},
      {"empty-reference", "a field left empty, without which the component skips a step"},
      {"unknown-scene", "a field or an event hook names a scene the game does not have"},
      {"missing-in-scene", "a component relies on a component of another class in its scene, and the scene has none"},
      {"time-stays-stopped", "a wired call loads a level with time stopped, and nothing in that level sets it going"},
      {"fixed-scene-missing", "a wired call loads a scene by a name fixed in its class, and the game has no such scene"},
      {"tag-nobody-carries", "a component reacts to a tag that no object of the scene carries"},
      {"tag-nothing-uses", "an object carries a tag that no class relies on and no component of the scene names"},
      {"target-lacks-component", "a field names an object that lacks the component the step needs"},
      {"operation-not-received", "an operation sent to an object none of whose components has it"},
      {"never-active", "an inactive object with components that no object field of the scene names, so nothing switches it on"},
  };
  return all;
}

}  // namespace mk
