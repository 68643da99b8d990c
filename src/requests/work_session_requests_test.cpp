// The Work Session create and search requests: required texts in key order, the search
// filter's every field optional yet its array form complete, and the limit's i64 range.
#include "records/engine/record.h"
#include "requests/work_session_requests.h"

#include <gtest/gtest.h>

#include "requests/requests_test_support.h"

namespace halvion {
namespace {

using requests_testing::edited;
using requests_testing::expect_reads;
using requests_testing::json;
using requests_testing::read_or_fail;

// All seven keys, each required, so removing any one of them gives a missing-field message.
constexpr const char* kCreate =
    R"({"sessionType":"Troubleshooting","reference":"INC-1","customer":"ACME",)"
    R"("circuitService":"C-9","product":"DIA","objective":"restore","engineer":"kim"})";

// The create request reads alike from both forms, and its texts arrive unchanged.
TEST(WorkSessionCreateRequest, ReadsEachFieldFromBothForms) {
  const WorkSessionCreateRequest expected{"Troubleshooting", "INC-1", "ACME", "C-9", "DIA",
                                          "restore",         "kim"};
  EXPECT_EQ(read_or_fail(read_record_from_json_value<WorkSessionCreateRequest>(json(kCreate))),
            expected);
  // The elements stand in declared order, which is not the sorted key order that object members
  // are read in.
  EXPECT_EQ(read_or_fail(read_record_from_json_value<WorkSessionCreateRequest>(json(R"(["Troubleshooting","INC-1","ACME","C-9","DIA","restore","kim"])"))),
            expected);
  // Blanks are kept: the handler's own checks judge them.
  EXPECT_EQ(read_or_fail(read_record_from_json_value<WorkSessionCreateRequest>(edited(kCreate, R"({"reference":"   "})")))
                .reference,
            "   ");
}

// Covers both orders in which faults are found: present members by sorted key, absent ones by
// declaration.
TEST(WorkSessionCreateRequest, ObjectAndArrayCases) {
  // Seven empty texts pass, since the reader tests kind and presence but not content. With
  // `sessionType` and `reference` given, `customer` is reported missing, although `circuitService`
  // sorts before it: the declared order decides. Keys match by exact case, so `SessionType` is an
  // unknown key and does not fill `sessionType`. In the last array the null at position 0 is
  // reported rather than the surplus eighth element, because elements are read before the length
  // is judged.
  expect_reads<WorkSessionCreateRequest>(
      {
          {json(R"({"sessionType":"","reference":"","customer":"","circuitService":"",)"
                R"("product":"","objective":"","engineer":""})"),
           ""},
          {json("{}"), "missing field `sessionType`"},
          {json(R"({"sessionType":"a","reference":"b"})"), "missing field `customer`"},
          {edited(kCreate, R"({"customer":null})"), "invalid type: null, expected a string"},
          {edited(kCreate, R"({"reference":42})"), "invalid type: integer `42`, expected a string"},
          // `customer` sorts before `sessionType`.
          {edited(kCreate, R"({"sessionType":1,"customer":2})"),
           "invalid type: integer `2`, expected a string"},
          {edited(kCreate, R"({"SessionType":"Troubleshooting"})", {"sessionType"}),
           "missing field `sessionType`"},
          {json(R"(["a","b","c","d","e","f"])"),
           "invalid length 6, expected struct WorkSessionCreateRequest with 7 elements"},
          {json(R"(["a","b","c","d","e","f","g","h"])"),
           "invalid length 8, expected fewer elements in array"},
          {json(R"([null,"b","c","d","e","f","g","h"])"), "invalid type: null, expected a string"},
          {json("null"), "invalid type: null, expected struct WorkSessionCreateRequest"},
      },
      &read_record_from_json_value<WorkSessionCreateRequest>);
}

// The empty filter has three spellings that must give the same record: no keys, null members, and
// an array of four nulls.
TEST(WorkSessionListRequest, EmptyFilterAndLimits) {
  const WorkSessionListRequest nothing{};
  EXPECT_EQ(read_or_fail(read_record_from_json_value<WorkSessionListRequest>(json("{}"))), nothing);
  EXPECT_EQ(read_or_fail(read_record_from_json_value<WorkSessionListRequest>(json(R"({"limit":null,"query":null})"))),
            nothing);
  EXPECT_EQ(
      read_or_fail(read_record_from_json_value<WorkSessionListRequest>(json("[null,null,null,null]"))),
      nothing);
  // The extra parentheses around the braced record keep its commas from splitting the macro's
  // arguments.
  EXPECT_EQ(read_or_fail(read_record_from_json_value<WorkSessionListRequest>(json(R"({"query":"acme","status":"Active","sessionType":"Audit","limit":25})"))),
            (WorkSessionListRequest{"acme", "Active", "Audit", 25}));
  // An array may mix values and nulls; -1 comes through as it is.
  EXPECT_EQ(read_or_fail(
                read_record_from_json_value<WorkSessionListRequest>(json(R"(["q",null,"Audit",-1])"))),
            (WorkSessionListRequest{"q", std::nullopt, "Audit", -1}));
  // Zero, a negative number and both ends of the 64-bit range must survive exactly. A reader that
  // went through a double would miss the upper end, since 9223372036854775807 has no exact double.
  for (const char* limit : {"0", "-5", "-9223372036854775808", "9223372036854775807"}) {
    EXPECT_EQ(read_or_fail(read_record_from_json_value<WorkSessionListRequest>(json(std::string(R"({"limit":)") + limit + "}")))
                  .limit,
              std::optional<std::int64_t>(std::stoll(limit)))
        << limit;
  }
}

// Tells apart the two ways a limit can be refused: a wrong kind and an integer out of range.
TEST(WorkSessionListRequest, ObjectAndArrayCases) {
  // 9223372036854775808 is one past the largest i64, so it is an invalid value, while 2.5 and "10"
  // are invalid types: nothing is rounded or parsed from text. `session_type` and `Limit` are
  // unknown keys and are skipped even though their values would not fit the real fields. Three
  // elements are too few, although the fourth, `limit`, could be null.
  expect_reads<WorkSessionListRequest>(
      {
          {json(R"({"limit":9223372036854775808})"),
           "invalid value: integer `9223372036854775808`, expected i64"},
          {json(R"({"limit":2.5})"), "invalid type: floating point `2.5`, expected i64"},
          {json(R"({"limit":10.5})"), "invalid type: floating point `10.5`, expected i64"},
          {json(R"({"limit":"10"})"), R"(invalid type: string "10", expected i64)"},
          {json(R"({"status":3})"), "invalid type: integer `3`, expected a string"},
          {json(R"({"session_type":5,"Limit":"x"})"), ""},
          {json("[]"), "invalid length 0, expected struct WorkSessionListRequest with 4 elements"},
          {json(R"(["q",null,null])"),
           "invalid length 3, expected struct WorkSessionListRequest with 4 elements"},
          {json(R"(["q",null,null,1,"x"])"), "invalid length 5, expected fewer elements in array"},
          {json("null"), "invalid type: null, expected struct WorkSessionListRequest"},
      },
      &read_record_from_json_value<WorkSessionListRequest>);
}

}  // namespace
}  // namespace halvion
