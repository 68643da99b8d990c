/*
 * Strips one outer pair of brackets when the text between them parses as an IPv6 address, and
 * otherwise hands back a copy of the input.
 */
#include "terminal/resolver_host.h"

#include <asio/ip/address_v6.hpp>

namespace halvion {

std::string resolver_host(std::string_view address) {
  // The size check comes first: front() and back() need a non-empty view.
  if (address.size() < 2 || address.front() != '[' || address.back() != ']') {
    return std::string(address);
  }
  const std::string inside(address.substr(1, address.size() - 2));
  asio::error_code not_ipv6;
  (void)asio::ip::make_address_v6(inside, not_ipv6);
  return not_ipv6 ? std::string(address) : inside;
}

}  // namespace halvion
