/*
 * Joins an address and a port as text, validating neither.
 */
#include "terminal/address_text.h"

namespace halvion {

std::string address_with_port(std::string_view address, std::uint16_t port) {
  // One colon is enough: "host:22" with port 23 gives "[host:22]:23".
  const bool bare_ipv6 = address.find(':') != std::string_view::npos && !address.starts_with('[');
  std::string text = bare_ipv6 ? "[" + std::string(address) + "]" : std::string(address);
  return text + ":" + std::to_string(port);
}

}  // namespace halvion
