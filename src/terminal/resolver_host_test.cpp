#include "terminal/resolver_host.h"

#include <gtest/gtest.h>

namespace halvion {
namespace {

TEST(ResolverHost, TakesTheBracketsOffAnIpv6LiteralOnly) {
  struct Case {
    const char* address;
    const char* resolved;
  } cases[] = {
      {"[::1]", "::1"},
      {"[2001:db8::1]", "2001:db8::1"},
      {"[fe80::1%lo]", "fe80::1%lo"},
      {"[::ffff:192.0.2.1]", "::ffff:192.0.2.1"},
      {"::1", "::1"},
      {"192.0.2.1", "192.0.2.1"},
      {"router-1.example.net", "router-1.example.net"},
      // Not an IPv6 literal inside: left for the resolver to refuse as it stands.
      {"[router-1]", "[router-1]"},
      {"[192.0.2.1]", "[192.0.2.1]"},
      {"[]", "[]"},
      {"[::1", "[::1"},
      {"[::1]:22", "[::1]:22"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolver_host(c.address), c.resolved) << c.address;
}

}  // namespace
}  // namespace halvion
