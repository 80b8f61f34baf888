#pragma once
// An enumeration's names in value order: one table beside each enumeration that level data,
// scenarios or the trace name, read alike by the readers, the writers, the trace and the schema.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

template <class E, std::size_t N>
struct EnumNames {
  std::array<std::string_view, N> names;

  constexpr std::string_view operator[](E e) const { return names[static_cast<std::size_t>(e)]; }
  constexpr std::optional<E> find(std::string_view name) const {
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
  }
  std::vector<std::string> list() const { return {names.begin(), names.end()}; }
  constexpr auto begin() const { return names.begin(); }
  constexpr auto end() const { return names.end(); }
};

template <class E, class... Name>
constexpr EnumNames<E, sizeof...(Name)> enumNames(Name... names) {
  return {{std::string_view(names)...}};
}

}  // namespace mk
