#include "platform/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace mk {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits from one to the other: each letter put in, left out or changed is one, two neighbours swapped
// one, a letter of another case half of one (counted in halves, so as whole numbers).
int halfEdits(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(2 * i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(2 * j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const int change = a[i - 1] == b[j - 1] ? 0 : lower(a[i - 1]) == lower(b[j - 1]) ? 1 : 2;
      d[i][j] = std::min({d[i - 1][j] + 2, d[i][j - 1] + 2, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 2);
    }
  return d[n][m];
}

}  // namespace

std::optional<std::string> nearestName(std::string_view given, const std::vector<std::string>& known) {
  // Near enough: one edit in a short name, up to one in three letters in a long one, never more than three.
  const int most = 2 * std::clamp(static_cast<int>(given.size()) / 3, 1, 3);
  const std::string* best = nullptr;
  int bestEdits = most + 1;
  for (const std::string& k : known) {
    if (k == given) continue;
    const int e = halfEdits(given, k);
    if (e < bestEdits) bestEdits = e, best = &k;
  }
  if (!best) return std::nullopt;
  return *best;
}

std::string didYouMean(std::string_view given, const std::vector<std::string>& known) {
  const auto near = nearestName(given, known);
  return near ? " (did you mean '" + *near + "'?)" : std::string();
}

}  // namespace mk
