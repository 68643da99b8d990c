#include "platform/shell_content_security.h"

#include <gtest/gtest.h>

namespace halvion {
namespace {

TEST(ContentSecurityPolicy, ProductionHeaderIsExactlyThePolicy) {
  EXPECT_EQ(content_security_policy_header(production_content_security_policy()),
            "base-uri 'none'; connect-src ipc: http://ipc.localhost; default-src 'self'; "
            "font-src 'self'; form-action 'none'; frame-ancestors 'none'; frame-src 'none'; "
            "img-src 'self' data:; object-src 'none'; script-src 'self'; "
            "style-src 'self' 'unsafe-inline'; worker-src 'none'");
}

}  // namespace
}  // namespace halvion
