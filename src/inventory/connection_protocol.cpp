/*
 * Brings a protocol name to the spelling that default_connection_port compares against.
 */
#include "inventory/connection_protocol.h"

#include "base/unicode_text.h"

namespace halvion {

Result<std::string> normalize_connection_protocol(std::string_view protocol) {
  std::string value(trim_unicode_whitespace(protocol));
  // Changes ASCII letters alone, whatever the locale: " SSH " ends as "ssh".
  for (char& c : value) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (value.empty()) return std::string("ssh");
  if (value == "ssh" || value == "telnet") return value;
  return make_error("Connection protocol must be ssh or telnet.");
}

}  // namespace halvion
