/*
 * Decides from the text alone, with no lookup, whether an address is an http or https one that
 * names a host.
 */
#include "platform/address.h"

#include <algorithm>
#include <cctype>

namespace mk {

bool isWebAddress(std::string_view address) {
  // Read as unsigned, so UTF-8 bytes from 0x80 up pass; as negative chars they would fail the 0x20
  // test.
  if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) return false;
  auto startsWith = [&](std::string_view scheme) {
    return address.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), address.begin(), [](char s, char a) {
             return s == std::tolower(static_cast<unsigned char>(a));
           });
  };
  std::string_view rest;
  if (startsWith("https://")) rest = address.substr(8);
  else if (startsWith("http://")) rest = address.substr(7);
  else return false;
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  // The authority may carry user information; what follows its last '@' is the host.
  const auto at = host.rfind('@');
  // "user@host:80" leaves "host:80"; a bare ":80" has no host and is refused below.
  const std::string_view name = at == std::string_view::npos ? host : host.substr(at + 1);
  return !name.empty() && name.front() != ':' && name.find('\\') == std::string_view::npos;
}

}  // namespace mk
