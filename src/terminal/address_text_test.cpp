/*
 * Checks address_with_port against a table of names, IPv4 and IPv6 literals and an empty address.
 */
#include "terminal/address_text.h"

#include <gtest/gtest.h>

namespace halvion {
namespace {

TEST(AddressText, PutsABareIpv6LiteralInBracketsBeforeItsPort) {
  struct Case {
    const char* address;
    std::uint16_t port;
    const char* shown;
  } cases[] = {
      {"192.0.2.1", 22, "192.0.2.1:22"},
      {"router-1.example.net", 2323, "router-1.example.net:2323"},
      {"2001:db8:100::3", 22, "[2001:db8:100::3]:22"},
      {"::1", 23, "[::1]:23"},
      {"fe80::1%eth0", 22, "[fe80::1%eth0]:22"},
      {"[2001:db8::1]", 22, "[2001:db8::1]:22"},
      {"", 22, ":22"},
  };
  // EXPECT_EQ lets later rows run after a mismatch; the streamed address identifies the failing
  // row.
  for (const Case& c : cases) EXPECT_EQ(address_with_port(c.address, c.port), c.shown) << c.address;
}

}  // namespace
}  // namespace halvion
