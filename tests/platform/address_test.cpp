// Outbound addresses: only web addresses with a host are taken.
#include "platform/address.h"

#include <gtest/gtest.h>

namespace mk {
namespace {

// Runs each pair of an address and its expected verdict through isWebAddress, going on after a
// wrong verdict and naming the address that got it.
TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/privacy", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/a?b=c#d", true},
      {"https://user@example.org:8080/x", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"intent://scan/#Intent;scheme=zxing;end", false},
      {"data:text/html,<script>", false},
      {"ftp://example.org", false},
      {"//example.org", false},
      {"example.org", false},
      {"", false},
      {"https://", false},
      {"https:///path", false},
      {"https://@/x", false},
      {"https://:80/", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
      {" https://example.org", false},
      {"https:\\\\example.org", false},
  };
  for (auto [address, ok] : cases) EXPECT_EQ(isWebAddress(address), ok) << address;
}

}  // namespace
}  // namespace mk
