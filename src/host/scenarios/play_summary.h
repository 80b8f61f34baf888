#pragma once
// What a player would want to know after a session: the levels completed, the time played and what
// the game keeps in its stored settings. The runner's caller feeds it every frame of every run.
#include "host/level/game.h"
#include "platform/store.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

class World;

// The stored keys a game's own level data uses, in name order: those the classes of its components
// declare, and the key each component's key-naming field holds (its class's default where the level
// data gives none).
std::vector<std::string> storedKeysOf(const Game& game);

class PlaySummary {
 public:
  // `keys`: the stored keys the game owns, reported in this order.
  explicit PlaySummary(std::vector<std::string> keys) : keys_(std::move(keys)) {}

  // After every frame, from the frame's events. A stay in a scene begins with each load of it (a
  // replay is a new stay).
  void frame(const World& world, const Store& store);
  void runEnded(const World& world, const Store& store);
  void write(std::ostream& out, const Store& store) const;

  // A level is a scene with an object tagged "Player"; a stay in one completes it when one of the
  // keys was raised during it (an absent key counts as below every value).
  const std::vector<std::string>& completed() const { return completed_; }
  const std::vector<std::string>& unfinished() const { return unfinished_; }

 private:
  struct Stay {
    std::string scene;
    bool level = false;
    std::map<std::string, std::optional<int>> before;
  };
  std::map<std::string, std::optional<int>> snapshot(const Store& store) const;
  void endStay(const Store& store);

  std::vector<std::string> keys_;
  std::optional<Stay> stay_;
  std::vector<std::string> completed_, unfinished_;
  int runs_ = 0;
  double seconds_ = 0, clock_ = 0;
};

}  // namespace mk
