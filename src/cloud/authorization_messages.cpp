/*
 * Turns a refused authorization reply into one line of user text: the body is parsed, its "error"
 * code is looked up in a fixed table, and the status text serves where the table has no answer.
 */
#include "cloud/authorization_messages.h"

#include <array>
#include <utility>

#include "cloud/http_status_text.h"
#include "records/json/json_value_reader.h"

namespace halvion {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kMessages = {{
    {"authorization_denied", "Terminal CLI authorization was denied in the Portal."},
    {"authorization_expired", "Terminal CLI authorization expired. Start a new request."},
    {"authorization_cancelled", "Terminal CLI authorization was cancelled."},
    {"workspace_access_changed",
     "Access to the selected Workspace changed before authorization completed."},
    {"authorization_already_consumed", "This Terminal CLI authorization was already used."},
}};

}  // namespace

std::string cloud_authorization_error_message(long status, std::string_view body) {
  const std::string prefix = "Terminal CLI authorization failed with " + http_status_text(status);
  Result<JsonValue> document = parse_json_value(body);
  // A body that does not parse, one that is not an object and one without the member all end as
  // null here, so a single test covers them.
  const JsonValue* error = document.ok() && document->is_object()
                               ? document->as_object().find("error")
                               : nullptr;
  // An empty string still counts as a code: {"error":""} with status 400 gives a text ending in
  // "400 Bad Request: ".
  if (error == nullptr || !error->is_string()) return prefix + ".";
  for (const auto& [code, message] : kMessages) {
    if (error->as_string() == code) return std::string(message);
  }
  return prefix + ": " + error->as_string();
}

}  // namespace halvion
