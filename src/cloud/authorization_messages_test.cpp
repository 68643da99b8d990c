// How a refused authorization reply is told: the code in its "error" member, compared byte for
// byte, or the status alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/authorization_messages.h"

namespace halvion {
namespace {

// Compares the whole text for each row, so a changed word or full stop, in a table sentence or in
// the fallback, fails here.
TEST(AuthorizationErrorMessage, MapsTheErrorCodeOrFallsBackToTheStatus) {
  struct Case {
    long status;
    std::string body;
    std::string message;
  };
  // The rows fall into three groups. The first five hold the known codes, with another member and
  // outer white space tolerated. The next three are text codes without a sentence of their own:
  // letter case counts, an empty code leaves the text ending in ": ", and a status without a known
  // name still shows its number. The last seven end in a full stop because no code can be read: a
  // number, an array, another member, text after the object, two bodies that are not JSON, and an
  // empty one.
  const std::vector<Case> cases = {
      {400, R"({"error":"authorization_denied"})",
       "Terminal CLI authorization was denied in the Portal."},
      {410, R"({"error":"authorization_expired","ok":false})",
       "Terminal CLI authorization expired. Start a new request."},
      {410, R"( {"error":"authorization_cancelled"} )",
       "Terminal CLI authorization was cancelled."},
      {409, R"({"error":"workspace_access_changed"})",
       "Access to the selected Workspace changed before authorization completed."},
      {409, R"({"error":"authorization_already_consumed"})",
       "This Terminal CLI authorization was already used."},
      {400, R"({"error":"AUTHORIZATION_DENIED"})",
       "Terminal CLI authorization failed with 400 Bad Request: AUTHORIZATION_DENIED"},
      {400, R"({"error":""})", "Terminal CLI authorization failed with 400 Bad Request: "},
      {599, R"({"error":"slow_down"})",
       "Terminal CLI authorization failed with 599 <unknown status code>: slow_down"},
      {400, R"({"error":5})", "Terminal CLI authorization failed with 400 Bad Request."},
      {400, R"(["authorization_denied"])",
       "Terminal CLI authorization failed with 400 Bad Request."},
      {400, R"({"message":"authorization_denied"})",
       "Terminal CLI authorization failed with 400 Bad Request."},
      {400, R"({"error":"authorization_denied"} x)",
       "Terminal CLI authorization failed with 400 Bad Request."},
      {400, "not json", "Terminal CLI authorization failed with 400 Bad Request."},
      {503, "<html><body>Down</body></html>",
       "Terminal CLI authorization failed with 503 Service Unavailable."},
      {404, "", "Terminal CLI authorization failed with 404 Not Found."},
  };
  for (const Case& c : cases) {
    // The body is printed on a mismatch because several rows share the status 400.
    EXPECT_EQ(cloud_authorization_error_message(c.status, c.body), c.message) << c.body;
  }
}

}  // namespace
}  // namespace halvion
