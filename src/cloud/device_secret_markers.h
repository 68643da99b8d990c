// The secrets that network devices write in their configurations and take on their command
// lines without any of the redaction's marker words: SNMP community strings, key strings,
// pre-shared keys (IKE and wireless), SNMPv3 users' pass phrases, HSRP, VRRP and NHRP
// authentication strings, and the keys of TACACS+, RADIUS (and its dynamic authorization), IKE, OSPF and NTP, in the forms of
// Cisco IOS, NX-OS, Junos and Arista EOS. The same rule runs in the page
// (frontend/src/cloud/device-secrets.js); tests/fixtures/sensitive-text-cases.json holds the
// cases both are tested against.
#pragma once

#include <string_view>

namespace halvion {

// Whether the text holds such a secret (ASCII letter case ignored). Linear in the text's length.
//  - anywhere, inside longer words too: "key-string", "shared-key" (and so "pre-shared-key"),
//    "authentication-key", "message-digest-key", "server-key";
//  - a community: "snmp-server community", "snmp community" or "snmp-server host" followed by
//    a value; a line that starts with "community", a value and "{" or ";" (Junos' SNMP
//    community with and without settings; a policy's reference "community X;" is caught too);
//  - an SNMPv3 user: "snmp-server user" followed by a value;
//  - "authentication text" followed by a value or a comma (a group's string as configured and
//    as shown), and "authentication" followed by any value but "md5" on a line that names
//    "standby", "vrrp", "glbp" or "nhrp" before it;
//  - a wireless pre-shared key: "wpa-psk" followed by a value;
//  - the word "key" followed by a quoted value, or by an encryption type (one digit) and a
//    value; or by any value on a line that names "tacacs-server", "radius-server" or
//    "isakmp" before it, or on a line that "key" starts, except a key chain's "key chain"
//    and "key <number>" alone.
//  - any line that sets a secret in the short forms devices take (abbreviated_device_commands.h).
// Blanks are spaces and tabs, lines end at CR or LF, a value is a run of other characters that
// does not start with "|" (a filter of a show command names no value).
bool holds_device_secret(std::string_view text);

}  // namespace halvion
