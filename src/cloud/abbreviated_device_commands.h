// Device command lines that set a secret, in the short forms the devices take: a Cisco-style
// CLI accepts any unique beginning of each keyword ("usern ops pass X", "snmp-server comm X",
// "ip nhrp auth X", "en sec X"), so no marker word need be spelt out. The same table runs in
// the page (frontend/src/cloud/abbreviated-device-commands.js); tests/fixtures/
// sensitive-text-cases.json holds the cases both are tested against.
#pragma once

#include <string_view>

namespace halvion {

// Whether one line (A-Z folded here) sets a secret by one of the table's shapes, at any word
// of the line, after a prompt glued to it too ("R1(config-if)#ip nhrp auth X"). Linear in the
// line's length.
bool sets_device_secret_abbreviated(std::string_view line);

}  // namespace halvion
