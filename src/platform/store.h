#pragma once
// Stored settings: integers under exact, case-sensitive keys, kept across runs.
#include <string_view>

namespace mk {

class Store {
 public:
  virtual ~Store() = default;
  virtual bool has(std::string_view key) const = 0;
  virtual int getInt(std::string_view key, int fallback = 0) const = 0;
  virtual void setInt(std::string_view key, int value) = 0;
};

}  // namespace mk
