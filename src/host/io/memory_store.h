#pragma once
// Stored settings kept in memory: a run without a store file.
#include "platform/store.h"

#include <map>
#include <string>

namespace mk {

// The stored settings as the runner seeds them: a scenario may also make a key absent. The game
// itself never removes a key.
class SeedableStore : public Store {
 public:
  virtual void remove(std::string_view key) = 0;
};

class MemoryStore : public SeedableStore {
 public:
  bool has(std::string_view key) const override { return values.find(key) != values.end(); }
  int getInt(std::string_view key, int fallback = 0) const override {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  void setInt(std::string_view key, int value) override { values[std::string(key)] = value; }
  void remove(std::string_view key) override {
    if (auto it = values.find(key); it != values.end()) values.erase(it);
  }
  std::map<std::string, int, std::less<>> values;
};

}  // namespace mk
