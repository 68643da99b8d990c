// The cloud commands' request records, read from the page's JSON value: the one-field records'
// order of checks in the array form, the trace request's optional fields and key order, and
// the absence of snake_case aliases.
#include "records/cloud_requests.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/engine/record.h"
#include "records/json/json_value_reader.h"
#include "records/records_test_support.h"

namespace halvion {
namespace {

using testing_support::expect_cases;
using testing_support::ReadCase;

TEST(CloudOneFieldRequests, ObjectAndArrayForms) {
  // An unknown key is skipped, so `backend_url` is reported as a missing `backendUrl` and not as a
  // key that does not belong. A string is required but its content is not looked at: an empty URL
  // is left for the command to judge.
  expect_cases<CloudBackendConfigRequest>(
      {
          {R"({"backendUrl":""})", ""},
          {R"({"backend_url":"https://x"})", "missing field `backendUrl`"},
          {R"({"backendUrl":null})", "invalid type: null, expected a string"},
          {R"(["https://x"])", ""},
          {"[]", "invalid length 0, expected struct CloudBackendConfigRequest with 1 element"},
          {R"(["a","b"])", "invalid length 2, expected fewer elements in array"},
          // The first element's kind is checked before the length.
          {R"([1,"b"])", "invalid type: integer `1`, expected a string"},
          {"null", "invalid type: null, expected struct CloudBackendConfigRequest"},
      },
      &read_record_from_json_value<CloudBackendConfigRequest>);
  // The unknown key `other` holds an array and is passed over whatever its value.
  expect_cases<CloudAuthorizationStartRequest>(
      {
          {R"({"installationLabel":"Desk","other":[1]})", ""},
          {R"({"installation_label":"Desk"})", "missing field `installationLabel`"},
          {"[]", "invalid length 0, expected struct CloudAuthorizationStartRequest with 1 element"},
          {"true", "invalid type: boolean `true`, expected struct CloudAuthorizationStartRequest"},
      },
      &read_record_from_json_value<CloudAuthorizationStartRequest>);
  // No conversion takes place: 42 is a fault although it could be written as text.
  expect_cases<CloudPairInstallationRequest>(
      {
          {R"({"authorizationCode":42})", "invalid type: integer `42`, expected a string"},
          {"[]", "invalid length 0, expected struct CloudPairInstallationRequest with 1 element"},
          {R"(["code"])", ""},
      },
      &read_record_from_json_value<CloudPairInstallationRequest>);

  // The spaces around the URL must survive the read. Trimming is not the reader's work, so code
  // that uses the field has to expect them.
  Result<JsonValue> value = parse_json_value(R"({"backendUrl":" https://b.example/ "})");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(read_record_from_json_value<CloudBackendConfigRequest>(*value)->backend_url,
            " https://b.example/ ");
}

TEST(CloudEmitTraceRequest, OptionalFieldsAndTheirOrder) {
  // The object form may leave out traceId and summary, but the array form needs a null in their
  // place: `["ws-1"]` fails with length 1. `[5]` is also too short, yet reports the integer,
  // because element 0 is read before element 1 is missed. With two wrong values, the one visited
  // first wins: summary's 1 is reported, not traceId's 2.
  expect_cases<CloudEmitTraceRequest>(
      {
          {R"({"workSessionId":"ws-1"})", ""},
          {R"({"workSessionId":"ws-1","traceId":null})", ""},
          {R"(["ws-1",null,null])", ""},
          {R"(["ws-1"])", "invalid length 1, expected struct CloudEmitTraceRequest with 3 elements"},
          {R"(["ws-1",null])",
           "invalid length 2, expected struct CloudEmitTraceRequest with 3 elements"},
          {R"(["ws-1",null,null,null])", "invalid length 4, expected fewer elements in array"},
          {R"([5])", "invalid type: integer `5`, expected a string"},
          // Keys are visited in byte order: traceId before the missing workSessionId is noticed,
          // summary before traceId.
          {R"({"traceId":7})", "invalid type: integer `7`, expected a string"},
          {R"({"traceId":2,"summary":1,"workSessionId":"w"})",
           "invalid type: integer `1`, expected a string"},
          {R"({"work_session_id":"w"})", "missing field `workSessionId`"},
      },
      &read_record_from_json_value<CloudEmitTraceRequest>);

  // The keys stand in neither declared nor byte order. As trace id and summary are both optional
  // strings, the distinct texts are what would reveal a swap.
  Result<JsonValue> value =
      parse_json_value(R"({"summary":"Done.","workSessionId":"ws-1","traceId":"tr-9"})");
  // `*value` below needs a parsed value, so a failed parse has to end the test here.
  ASSERT_TRUE(value.ok());
  Result<CloudEmitTraceRequest> read = read_record_from_json_value<CloudEmitTraceRequest>(*value);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, (CloudEmitTraceRequest{"ws-1", "tr-9", "Done."}));
}

}  // namespace
}  // namespace halvion
