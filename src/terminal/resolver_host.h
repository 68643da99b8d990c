// The host text the SSH and Telnet connects hand to the resolver for a device's management
// address. Engineers write an IPv6 literal in brackets, as in URLs and "[::1]:22"; the resolver
// knows only the bare form and would look the bracketed text up as a host name.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// "[2001:db8::1]" -> "2001:db8::1" (a zone such as "%eth0" inside the brackets is kept); any
// other text, a bare IPv6 literal or brackets around something that is not one included, is
// returned unchanged.
std::string resolver_host(std::string_view address);

}  // namespace halvion
