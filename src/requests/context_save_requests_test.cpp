// The two context save requests: every field a required text, members checked in key order
// before any missing field, the exact array lengths, and no key but the declared ones.
#include "records/engine/record.h"
#include "requests/context_save_requests.h"

#include <gtest/gtest.h>

#include "requests/requests_test_support.h"

namespace halvion {
namespace {

using requests_testing::edited;
using requests_testing::expect_reads;
using requests_testing::json;
using requests_testing::read_or_fail;

constexpr const char* kTroubleshooting =
    R"({"workSessionId":"ws-1","ticket":"INC-7","problem":"p","impact":"i","nextStep":"n",)"
    R"("investigationStatus":"Investigating"})";

TEST(TroubleshootingContextSaveRequest, ReadsEachFieldFromBothForms) {
  const TroubleshootingContextSaveRequest expected{"ws-1", "INC-7", "p", "i", "n", "Investigating"};
  EXPECT_EQ(read_or_fail(
                read_record_from_json_value<TroubleshootingContextSaveRequest>(json(kTroubleshooting))),
            expected);
  EXPECT_EQ(read_or_fail(read_record_from_json_value<TroubleshootingContextSaveRequest>(json(R"(["ws-1","INC-7","p","i","n","Investigating"])"))),
            expected);
  // Texts are taken as they come: no trimming.
  EXPECT_EQ(read_or_fail(read_record_from_json_value<TroubleshootingContextSaveRequest>(edited(kTroubleshooting, R"({"ticket":"  "})")))
                .ticket,
            "  ");
}

TEST(TroubleshootingContextSaveRequest, ObjectAndArrayCases) {
  expect_reads<TroubleshootingContextSaveRequest>(
      {
          {json(R"({"workSessionId":"","ticket":"","problem":"","impact":"","nextStep":"",)"
                R"("investigationStatus":""})"),
           ""},
          // Keys the request does not have are passed over whatever they hold.
          {edited(kTroubleshooting, R"({"updatedAt":"2026-01-01","x":[1,{}],"y":5,"z":null})"), ""},
          {json("{}"), "missing field `workSessionId`"},
          // Of several missing fields the first in declaration order is named.
          {edited(kTroubleshooting, "{}", {"impact", "ticket"}), "missing field `ticket`"},
          {edited(kTroubleshooting, R"({"nextStep":null})"),
           "invalid type: null, expected a string"},
          // A value of the wrong kind wins over a missing field.
          {edited(kTroubleshooting, R"({"problem":5})", {"workSessionId"}),
           "invalid type: integer `5`, expected a string"},
          // Other spellings of a key are other keys.
          {edited(kTroubleshooting, R"({"WorkSessionId":"ws-1","work_session_id":"ws-1"})",
                  {"workSessionId"}),
           "missing field `workSessionId`"},
          {json(R"(["a","b","c","d","e"])"),
           "invalid length 5, expected struct TroubleshootingContextSaveRequest with 6 elements"},
          {json("[]"),
           "invalid length 0, expected struct TroubleshootingContextSaveRequest with 6 elements"},
          {json(R"(["a","b","c","d","e","f","g"])"),
           "invalid length 7, expected fewer elements in array"},
          // The elements are checked before the length.
          {json(R"([null,"b","c","d","e","f","g","h","i","j"])"),
           "invalid type: null, expected a string"},
          {json("null"), "invalid type: null, expected struct TroubleshootingContextSaveRequest"},
          {json(R"("ws-1")"),
           R"(invalid type: string "ws-1", expected struct TroubleshootingContextSaveRequest)"},
      },
      &read_record_from_json_value<TroubleshootingContextSaveRequest>);
}

constexpr const char* kProvisioning =
    R"({"workSessionId":"ws-2","customer":"ACME","circuitIdentifier":"C-1",)"
    R"("orderReference":"O-9","product":"DIA","bandwidth":"1G","endpoints":"A-B",)"
    R"("nextStep":"patch","provisioningStatus":"Planned"})";

TEST(ProvisioningContextSaveRequest, ReadsEachFieldFromBothForms) {
  const ProvisioningContextSaveRequest expected{"ws-2", "ACME", "C-1",   "O-9",    "DIA",
                                                "1G",   "A-B",  "patch", "Planned"};
  EXPECT_EQ(
      read_or_fail(read_record_from_json_value<ProvisioningContextSaveRequest>(json(kProvisioning))),
      expected);
  EXPECT_EQ(read_or_fail(read_record_from_json_value<ProvisioningContextSaveRequest>(json(R"(["ws-2","ACME","C-1","O-9","DIA","1G","A-B","patch","Planned"])"))),
            expected);
}

TEST(ProvisioningContextSaveRequest, ObjectAndArrayCases) {
  expect_reads<ProvisioningContextSaveRequest>(
      {
          {edited(kProvisioning, R"({"updatedAt":"t"})"), ""},
          {json("{}"), "missing field `workSessionId`"},
          {edited(kProvisioning, "{}", {"provisioningStatus", "bandwidth"}),
           "missing field `bandwidth`"},
          // `bandwidth` sorts first, so its fault is the one reported.
          {edited(kProvisioning, R"({"bandwidth":1,"workSessionId":true})"),
           "invalid type: integer `1`, expected a string"},
          {json(R"(["a","b","c","d","e","f","g","h"])"),
           "invalid length 8, expected struct ProvisioningContextSaveRequest with 9 elements"},
          {json(R"(["a","b","c","d","e","f","g","h","i","j"])"),
           "invalid length 10, expected fewer elements in array"},
          {json("5"), "invalid type: integer `5`, expected struct ProvisioningContextSaveRequest"},
      },
      &read_record_from_json_value<ProvisioningContextSaveRequest>);
}

}  // namespace
}  // namespace halvion
