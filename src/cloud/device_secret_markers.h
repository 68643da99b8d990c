// The secrets that network devices write in their configurations and take on their command
// lines without any of the redaction's marker words: SNMP community strings, key strings,
// pre-shared keys, and the keys of TACACS+, RADIUS, IKE, OSPF, NTP and HSRP, in the forms of
// Cisco IOS, NX-OS, Junos and Arista EOS. The same rule runs in the page
// (frontend/src/cloud/device-secrets.js); tests/fixtures/sensitive-text-cases.json holds the
// cases both are tested against.
#pragma once

#include <string_view>

namespace halvion {

// Whether the text holds such a secret (ASCII letter case ignored). Linear in the text's length.
//  - anywhere, inside longer words too: "key-string", "shared-key" (and so "pre-shared-key"),
//    "authentication-key", "message-digest-key";
//  - a community: "snmp-server community", "snmp community" or "snmp-server host" followed by
//    a value; a line that starts with "community", a value and "{" (Junos' SNMP block);
//  - the word "key" followed by a quoted value, or by an encryption type (one digit) and a
//    value; or by any value on a line that names "tacacs-server", "radius-server" or
//    "isakmp" before it, or on a line that "key" starts, except a key chain's "key chain"
//    and "key <number>" alone.
// Blanks are spaces and tabs, lines end at CR or LF, a value is a run of other characters that
// does not start with "|" (a filter of a show command names no value). Every rule needs
// "key", "snmp" or "community" in the text, so a caller that scans the text anyway may skip
// one without them.
bool holds_device_secret(std::string_view text);

}  // namespace halvion
