// How the terminal's messages write a management address with its port: "host:port", and an
// IPv6 literal in brackets ("[2001:db8::1]:22"), whose own colons would otherwise run into the
// port's ("2001:db8::1:22" reads as another address).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvion {

// An address already in brackets is written as it stands.
std::string address_with_port(std::string_view address, std::uint16_t port);

}  // namespace halvion
