#pragma once
// The stored settings of the game: its only persistent format. Every key is named here and nowhere
// else, and every component that reads or writes one goes through the functions below.
//
// | Key         | Holds                                                   | Never written            | Written by                                   |
// |-------------|---------------------------------------------------------|--------------------------|----------------------------------------------|
// | "Level"     | highest released level of the main progress counter     | absent: mirrors keep 1   | unlock triggers and buttons, `LevelEndNextMM` |
// | "LevelNew"  | highest released level of the `LevelEndNextMM1` panels  | absent: mirror keeps 11  | `LevelEndNextMM1`                            |
// | "LevelNew2" | highest released level of the `LevelEndNextMM2` panels  | absent: mirror keeps 21  | `LevelEndNextMM2`                            |
// | "level"     | how many levels the slide-show menus offer              | read as 0                | the menus (1 when 0 or less), level end triggers |
// | "policy"    | 1 once the player has closed the consent dialog         | read as 0                | the consent component                        |
//
// Progress never goes down: a write of "Level", "LevelNew", "LevelNew2" or "level" that would store
// less than the value already stored is dropped. Without that, a class with an older mirror, or a
// replay of an earlier level, would take levels away from the player.
#include "platform/component.h"
#include "platform/host.h"
#include "platform/store.h"

#include <array>
#include <string_view>

namespace mk::progress {

// A key kept through class mirrors: the writers' class-wide copies of it, each starting at `start`.
struct UnlockKey {
  std::string_view name;
  int start;
};

inline constexpr UnlockKey kLevel{"Level", 1};
inline constexpr UnlockKey kLevelNew{"LevelNew", 11};
inline constexpr UnlockKey kLevelNew2{"LevelNew2", 21};
inline constexpr std::string_view kOfferedLevels = "level";
inline constexpr std::string_view kPolicy = "policy";
// Every key above, in the table's order.
inline constexpr std::array<std::string_view, 5> kKeys{kLevel.name, kLevelNew.name, kLevelNew2.name, kOfferedLevels, kPolicy};

// Mirror load, at a writer's creation: a stored value replaces the mirror, higher or lower; a missing
// key leaves the mirror as it is.
void loadMirror(const Store& store, const UnlockKey& key, int& mirror);

// The unlock write rule. Below the mirror nothing happens and the result is false. Otherwise the
// mirror becomes `released` and is written (an equal value again), unless the store holds more.
bool unlock(Store& store, const UnlockKey& key, int& mirror, int released);

// "level": the number of levels the slide-show menus offer; 0 when never written.
int offeredLevels(const Store& store);
// The menus' start: when 0 or less is offered, 1 is stored. Returns the number offered afterwards.
int offerFirstLevel(Store& store);
// The end of menu level `levelNumber`: when it was on offer, `next` (its number plus one) is offered.
// Returns whether the value was written.
bool finishLevel(Store& store, int levelNumber, int next);

// "policy": exactly 1 once the consent dialog was accepted. The consent component names its key in a
// field of its own, which starts as `kPolicy`.
bool policyAccepted(const Store& store, std::string_view key = kPolicy);
void acceptPolicy(Store& store, std::string_view key = kPolicy);

}  // namespace mk::progress

namespace mk {

// The base of every writer of an unlock key. Each class derived from it has its own mirror (Self
// makes it a separate variable), loaded from the store at each creation of one of its components.
template <class Self, const progress::UnlockKey& Key>
class LevelWriter : public Component {
 public:
  static inline int releasedLevelStatic = Key.start;

  void onCreate() override { progress::loadMirror(host().store(), Key, releasedLevelStatic); }

 protected:
  bool unlock(int released) { return progress::unlock(host().store(), Key, releasedLevelStatic, released); }
};

}  // namespace mk
