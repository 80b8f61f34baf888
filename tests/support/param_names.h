#pragma once
// Names of parameterised tests made of words, so that a listing (and ctest) reads them.
#include <cctype>
#include <string>
#include <string_view>

namespace mk::testing {

// The letters and digits of a text, each word begun with a capital: "run x.json --frames 10" is
// "RunXJsonFrames10"; a minus before a digit reads "Minus".
inline std::string wordsOf(std::string_view text) {
  std::string out;
  bool start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) out += "Minus";
    if (!std::isalnum(c)) {
      start = true;
      continue;
    }
    out += start ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    start = false;
  }
  return out.empty() ? "Empty" : out;
}

}  // namespace mk::testing
