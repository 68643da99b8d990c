// The two ways the terminal reaches a device, as stored in the inventory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

// Trimmed and with A to Z in lower case: empty gives "ssh", "ssh" and "telnet" are kept,
// anything else fails with "Connection protocol must be ssh or telnet.".
Result<std::string> normalize_connection_protocol(std::string_view protocol);

// The port a device is reached on when it names none: 23 for "telnet", 22 for anything else.
inline std::uint16_t default_connection_port(std::string_view normalized_protocol) {
  return normalized_protocol == "telnet" ? 23 : 22;
}

}  // namespace halvion
