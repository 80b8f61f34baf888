#pragma once
// What the browser build's C++ library (libc++ 13, Emscripten 3.1.6) lacks of C++20 and the code
// uses, added here and nowhere else; each piece stands down once the library has it. The browser
// build includes this file first in every C++ source, and finds `coroutine` in this folder.
#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <charconv>
#include <experimental/coroutine>
#include <type_traits>

#include <fmt/format.h>

namespace std {

// Coroutines as clang 14 accepts them from libc++ 13: the Technical Specification's names, which
// the compiler looks for in std first.
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// The shortest digits that read back as the same float, as the standard's to_chars gives them
// (fmt's shortest form: the same digits, so the same number).
inline to_chars_result to_chars(char* first, char* last, float value) {
  const auto r = fmt::format_to_n(first, static_cast<size_t>(last - first), "{}", value);
  if (r.size > static_cast<size_t>(last - first)) return {last, errc::value_too_large};
  return {r.out, errc{}};
}

}  // namespace std
#endif
