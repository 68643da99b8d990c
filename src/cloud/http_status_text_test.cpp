// The status part of "Cloud request failed with {status}: ..." and the body beside it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cloud/body_text.h"
#include "cloud/http_status_text.h"

namespace halvion {
namespace {

// 413 and 422 carry the registry's present phrases, not the older "Payload Too Large" and
// "Unprocessable Entity". 299 stands for a code that is unassigned inside a class that is
// otherwise in use.
TEST(HttpStatusText, NamesCodesByTheRegistry) {
  const std::vector<std::pair<long, std::string>> cases = {
      {404, "404 Not Found"},
      {500, "500 Internal Server Error"},
      {403, "403 Forbidden"},
      {401, "401 Unauthorized"},
      {413, "413 Content Too Large"},
      {422, "422 Unprocessable Content"},
      {425, "425 Too Early"},
      {421, "421 Misdirected Request"},
      {511, "511 Network Authentication Required"},
      {100, "100 Continue"},
      {418, "418 <unknown status code>"},
      {306, "306 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {299, "299 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(http_status_text(code), text);
}

// Without a charset, or with an unknown one, the body is read as UTF-8, where a lone E9 byte is
// invalid and becomes U+FFFD (EF BF BD). The parameter is found with or without a blank before it,
// quoted or not, and in either case of its name. Byte A4 is the euro sign in ISO-8859-15 but a
// currency sign in Latin-1, so that row shows the two are not taken for one another.
TEST(BodyText, DecodesByTheNamedCharset) {
  struct Case {
    std::string body;
    std::string content_type;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9"},
      {"caf\xE9", "text/plain;charset=\"latin1\"", "caf\xC3\xA9"},
      // Windows-1252 where Latin-1 is named, as web servers mean it.
      {"\x80", "text/plain; charset=iso-8859-1", "\xE2\x82\xAC"},
      {"caf\xE9", "text/html", "caf\xEF\xBF\xBD"},
      {"caf\xE9", "text/html; charset=no-such-charset", "caf\xEF\xBF\xBD"},
      {"\xA4", "text/plain; Charset=ISO-8859-15", "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_body_text(c.body, c.content_type), c.text) << c.content_type;
  }
}

}  // namespace
}  // namespace halvion
