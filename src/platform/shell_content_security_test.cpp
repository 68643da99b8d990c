/*
 * Compares the generated policy text with full literals, so a changed source, directive or order
 * fails here. The shipped policy is rendered once as a header and once inserted into markup, and
 * markup with no place for it must give no result.
 */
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

TEST(ContentSecurityPolicy, MarkupCarriesThePolicyAsItsFirstElement) {
  const auto markup = markup_with_content_security_policy(
      "<!doctype html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n</head>\n</html>",
      production_content_security_policy());
  ASSERT_TRUE(markup.has_value());
  // Unlike the header, this text has no frame-ancestors. The newline that followed the head tag
  // now comes after the meta element, which shows that nothing was put before it and the rest was
  // kept.
  EXPECT_EQ(*markup,
            "<!doctype html>\n<html lang=\"en\">\n<head>"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"base-uri 'none'; "
            "connect-src ipc: http://ipc.localhost; default-src 'self'; font-src 'self'; "
            "form-action 'none'; frame-src 'none'; img-src 'self' data:; object-src 'none'; "
            "script-src 'self'; style-src 'self' 'unsafe-inline'; worker-src 'none'\">"
            "\n  <meta charset=\"utf-8\">\n</head>\n</html>");
}

TEST(ContentSecurityPolicy, MarkupWithoutHeadIsNotGivenOne) {
  EXPECT_FALSE(markup_with_content_security_policy("<html><body></body></html>",
                                                   production_content_security_policy()));
}

}  // namespace
}  // namespace halvion
