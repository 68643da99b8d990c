// The two ways the terminal reaches a device, as stored in the inventory.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

// Trimmed and with A to Z in lower case: empty gives "ssh", "ssh" and "telnet" are kept,
// anything else fails with "Connection protocol must be ssh or telnet.".
Result<std::string> normalize_connection_protocol(std::string_view protocol);

}  // namespace halvion
