#pragma once
// Outbound addresses (the store page, the privacy policy, the terms) are handed to a browser, so
// only web addresses are taken: anything else (javascript:, file:, intent:) could run or open what
// the level author never meant to.
#include <string_view>

namespace mk {

// True for an http or https address with a host and no blanks or control characters.
bool isWebAddress(std::string_view address);

}  // namespace mk
