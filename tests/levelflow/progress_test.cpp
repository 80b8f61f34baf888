// The stored keys' own rules, for the readers that come later: the menus' first level and the consent flag.
#include "host/io/memory_store.h"
#include "levelflow/progress.h"

#include <gtest/gtest.h>

#include <optional>

namespace mk {
namespace {

TEST(Progress, TheMenusStartOfferingOneLevelWhenNoneOrLessIsStored) {
  struct Row {
    std::optional<int> before;
    int offered;
  };
  for (const Row& r : {Row{std::nullopt, 1}, Row{0, 1}, Row{-2, 1}, Row{1, 1}, Row{3, 3}}) {
    MemoryStore s;
    if (r.before) s.setInt("level", *r.before);
    EXPECT_EQ(progress::offerFirstLevel(s), r.offered);
    EXPECT_EQ(s.getInt("level", 0), r.offered);
  }
}

TEST(Progress, ThePolicyIsAcceptedOnlyByExactlyOne) {
  MemoryStore s;
  EXPECT_FALSE(progress::policyAccepted(s));
  s.setInt("policy", 2);
  EXPECT_FALSE(progress::policyAccepted(s));
  progress::acceptPolicy(s);
  EXPECT_EQ(s.getInt("policy", 0), 1) << "the consent flag is not progress: 2 comes down to 1";
  EXPECT_TRUE(progress::policyAccepted(s));
}

}  // namespace
}  // namespace mk
