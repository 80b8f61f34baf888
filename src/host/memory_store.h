#pragma once
// Stored settings kept in memory: a run without a store file.
#include "platform/store.h"

#include <map>
#include <string>

namespace mk {

class MemoryStore : public Store {
 public:
  bool has(std::string_view key) const override { return values.find(key) != values.end(); }
  int getInt(std::string_view key, int fallback = 0) const override {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  void setInt(std::string_view key, int value) override { values[std::string(key)] = value; }
  std::map<std::string, int, std::less<>> values;
};

}  // namespace mk
