// The timeline event and evidence requests: optional texts, the defaulted output texts and
// the array lengths they give, the nested output summary and its own messages.
#include "records/engine/record.h"
#include "requests/operational_requests.h"

#include <gtest/gtest.h>

#include "requests/requests_test_support.h"

namespace halvion {
namespace {

using requests_testing::edited;
using requests_testing::expect_reads;
using requests_testing::json;
using requests_testing::read_or_fail;

// Holds a valid value for all 13 keys, so a case built from it with edited() fails through what
// that case changes and nothing else.
constexpr const char* kEvent =
    R"({"workSessionId":"ws-1","eventType":"command","deviceId":"edge-1","hostname":"edge-1",)"
    R"("managementIp":"10.0.0.1","terminalSessionId":"session-1","sessionHistoryId":"history-1",)"
    R"("command":"show ver","output":"V 9","rawTerminalOutput":"show ver\r\nV 9",)"
    R"("outputSummary":{"outputLines":1,"outputBytes":3,"hasOutput":true,"hasError":false,)"
    R"("hasWarning":false,"truncated":false},"summary":"Ran show ver",)"
    R"("occurredAt":"2026-12-15T10:00:00.000Z"})";

// The same summary as `outputSummary` in kEvent, written by position: 1 line, 3 bytes, has output,
// no error, no warning, not truncated. The two must stay equal, because both forms are compared
// with one expected record.
constexpr const char* kSummaryArray = "[1,3,true,false,false,false]";

// Both forms must give one and the same record. The array form carries no names, so its elements
// have to follow the order in which the record declares its fields.
TEST(OperationalTimelineEventRequest, ReadsEachFieldFromBothForms) {
  // Filled by position, so a field added to or moved in the struct shifts these values. Equality
  // then covers the whole record, nested summary included.
  const OperationalTimelineEventRequest expected{
      "ws-1",
      "command",
      "edge-1",
      "edge-1",
      "10.0.0.1",
      "session-1",
      "history-1",
      "show ver",
      "V 9",
      "show ver\r\nV 9",
      SessionCommandOutputSummary{1, 3, true, false, false, false},
      "Ran show ver",
      "2026-12-15T10:00:00.000Z"};
  // Inside the raw strings `\r\n` is a JSON escape that the parser decodes, while in `expected` it
  // is a C++ escape. Both end as the same two bytes, CR and LF.
  EXPECT_EQ(read_or_fail(read_record_from_json_value<OperationalTimelineEventRequest>(json(kEvent))),
            expected);
  // The array form, with the summary in its own array form.
  EXPECT_EQ(read_or_fail(read_record_from_json_value<OperationalTimelineEventRequest>(json(std::string(R"(["ws-1","command","edge-1","edge-1","10.0.0.1","session-1",)"
                                 R"("history-1","show ver","V 9","show ver\r\nV 9",)") +
                     kSummaryArray + R"(,"Ran show ver","2026-12-15T10:00:00.000Z"])"))),
            expected);
}

// Separates the three ways a field may be missing: an optional one becomes nullopt, a defaulted
// text becomes empty, and a required one is an error (see ObjectCases). `eventType` and `summary`
// are the two that cannot be left out.
TEST(OperationalTimelineEventRequest, LeftOutFieldsAreNoneOrEmpty) {
  const OperationalTimelineEventRequest bare =
      read_or_fail(read_record_from_json_value<OperationalTimelineEventRequest>(json(R"({"eventType":"note","summary":"s"})")));
  // Starts from a default-constructed record and sets the two required texts, so the comparison
  // also proves that reading leaves the other fields at their defaults.
  OperationalTimelineEventRequest expected;
  expected.event_type = "note";
  expected.summary = "s";
  EXPECT_EQ(bare, expected);
  // The output texts are plain strings, so absence shows as "" and cannot be told apart from an
  // output that was sent empty.
  EXPECT_EQ(bare.output, "");
  EXPECT_EQ(bare.raw_terminal_output, "");
  EXPECT_EQ(bare.output_summary, std::nullopt);
  EXPECT_EQ(bare.occurred_at, std::nullopt);

  // For an optional field null means the same as leaving the key out. The defaulted texts differ:
  // they may be absent, but null is refused, as ObjectCases shows.
  const OperationalTimelineEventRequest nulls =
      read_or_fail(read_record_from_json_value<OperationalTimelineEventRequest>(edited(kEvent, R"({"workSessionId":null,"outputSummary":null,"occurredAt":null})")));
  EXPECT_EQ(nulls.work_session_id, std::nullopt);
  EXPECT_EQ(nulls.output_summary, std::nullopt);
  EXPECT_EQ(nulls.occurred_at, std::nullopt);
  // A key that the edit does not name keeps its value from the fixture.
  EXPECT_EQ(nulls.output, "V 9");
}

// Fixes which message wins when an object has several faults. Members that are present are read
// first, in key order, and missing fields are looked for afterwards, so a wrong type hides a
// missing field.
TEST(OperationalTimelineEventRequest, ObjectCases) {
  // An empty message means the read must succeed. The first case shows that unknown keys are
  // skipped whatever their type: `work_session_id` holds a number, yet it is no other spelling of
  // `workSessionId`. The summary array starting with -1 also passes, since the reader checks kinds
  // and leaves the sign of a count alone.
  expect_reads<OperationalTimelineEventRequest>(
      {
          {edited(kEvent, R"({"id":"tl-1","createdAt":"t","work_session_id":3})"), ""},
          {edited(kEvent, "{}", {"summary"}), "missing field `summary`"},
          {edited(kEvent, "{}", {"summary", "eventType"}), "missing field `eventType`"},
          {edited(kEvent, R"({"output":null})"), "invalid type: null, expected a string"},
          {edited(kEvent, R"({"rawTerminalOutput":null})"),
           "invalid type: null, expected a string"},
          {edited(kEvent, R"({"command":7})"), "invalid type: integer `7`, expected a string"},
          // `eventType` sorts before `summary`.
          {edited(kEvent, R"({"eventType":5,"summary":true})"),
           "invalid type: integer `5`, expected a string"},
          {edited(kEvent, R"({"outputSummary":3})"),
           "invalid type: integer `3`, expected struct SessionCommandOutputSummary"},
          {edited(kEvent, R"({"outputSummary":"ok"})"),
           R"(invalid type: string "ok", expected struct SessionCommandOutputSummary)"},
          // The summary's own messages pass through, without a key path.
          {edited(kEvent, R"({"outputSummary":{"outputLines":1,"outputBytes":3,"hasOutput":true,)"
                          R"("hasError":false,"hasWarning":false}})"),
           "missing field `truncated`"},
          {edited(kEvent, R"({"outputSummary":[1,3,true]})"),
           "invalid length 3, expected struct SessionCommandOutputSummary with 6 elements"},
          {edited(kEvent, R"({"outputSummary":[-1,3,true,false,false,false]})"), ""},
          {edited(kEvent, R"({"outputSummary":[1,3,"yes",false,false,false]})"),
           R"(invalid type: string "yes", expected a boolean)"},
          // A fault inside the summary wins over a missing field.
          {edited(kEvent, R"({"outputSummary":[]})", {"eventType"}),
           "invalid length 0, expected struct SessionCommandOutputSummary with 6 elements"},
          {json("null"), "invalid type: null, expected struct OperationalTimelineEventRequest"},
      },
      &read_record_from_json_value<OperationalTimelineEventRequest>);
}

// Array lengths are harder than object keys, because a short array may end before a defaulted
// field, an optional one or a required one. Optional fields still need their element here, written
// as null.
TEST(OperationalTimelineEventRequest, ArrayCases) {
  // Positions count from 0: `output` is 8, `rawTerminalOutput` 9, `outputSummary` 10. The number
  // in the message is the position where reading stopped, which need not be the array's own
  // length: an array of 8 fills positions 8 and 9 with defaults and fails at 10.
  constexpr const char* kAt10 =
      "invalid length 10, expected struct OperationalTimelineEventRequest with 13 elements";
  // Eight elements, up to and including `command`, with the closing bracket left off so that each
  // case can append its own tail. The required `eventType` sits at position 1.
  const std::string eight = R"([null,"note",null,null,null,null,null,null)";
  // Seven elements stop at `command` and twelve at `occurredAt`, both optional, so being optional
  // does not excuse an absent element. Too many elements give another message, which reports the
  // real length, as 14 does. A null at position 8 or 9 is a type error, since a default replaces
  // an absent element and not a null one.
  expect_reads<OperationalTimelineEventRequest>(
      {
          {json(eight + R"(,"","",null,"s",null])"), ""},
          {json(R"([null,"note",null,null,null,null,null])"),
           "invalid length 7, expected struct OperationalTimelineEventRequest with 13 elements"},
          {json("[]"),
           "invalid length 0, expected struct OperationalTimelineEventRequest with 13 elements"},
          // The two output texts take their default when the array ends before them, but the
          // summary after them has none: 8, 9 and 10 elements all stop at position 10.
          {json(eight + "]"), kAt10},
          {json(eight + R"(,"out"])"), kAt10},
          {json(eight + R"(,"out","raw"])"), kAt10},
          {json(eight + R"(,"out","raw",null])"),
           "invalid length 11, expected struct OperationalTimelineEventRequest with 13 elements"},
          {json(eight + R"(,"out","raw",null,"s"])"),
           "invalid length 12, expected struct OperationalTimelineEventRequest with 13 elements"},
          // A null is an element, not the end of the array.
          {json(eight + R"(,null])"), "invalid type: null, expected a string"},
          {json(eight + R"(,"",null,null,"s",null])"), "invalid type: null, expected a string"},
          {json(eight + R"(,"","",null,"s",null,"x"])"),
           "invalid length 14, expected fewer elements in array"},
      },
      &read_record_from_json_value<OperationalTimelineEventRequest>);
}

// All ten keys with valid values, the base for the edited cases below. `workSessionId` and
// `outputExcerpt` are the required ones.
constexpr const char* kEvidence =
    R"({"workSessionId":"ws-1","deviceId":"edge-1","hostname":"edge-1","managementIp":"10.0.0.1",)"
    R"("terminalSessionId":"session-1","sessionHistoryId":"history-1","command":"show ver",)"
    R"("outputExcerpt":"V 9","note":"baseline","capturedAt":"2026-12-15T10:00:00.000Z"})";

// The object and the array must again give the same record.
TEST(OperationalEvidenceRequest, ReadsEachFieldFromBothForms) {
  // Positional, in the field order that the array form below also follows.
  const OperationalEvidenceRequest expected{
      "ws-1",      "edge-1",   "edge-1", "10.0.0.1", "session-1",
      "history-1", "show ver", "V 9",    "baseline", "2026-12-15T10:00:00.000Z"};
  EXPECT_EQ(read_or_fail(read_record_from_json_value<OperationalEvidenceRequest>(json(kEvidence))),
            expected);
  EXPECT_EQ(read_or_fail(read_record_from_json_value<OperationalEvidenceRequest>(json(R"(["ws-1","edge-1","edge-1","10.0.0.1","session-1","history-1",)"
                     R"("show ver","V 9","baseline","2026-12-15T10:00:00.000Z"])"))),
            expected);
  // Required means present, not filled: two empty texts satisfy the reader. With the other keys
  // absent or null the result equals a default-constructed record.
  EXPECT_EQ(read_or_fail(read_record_from_json_value<OperationalEvidenceRequest>(json(R"({"workSessionId":"","outputExcerpt":"","capturedAt":null})"))),
            OperationalEvidenceRequest{});
}

// Evidence has no defaulted texts, so a short array reports its true length, unlike the event
// request above.
TEST(OperationalEvidenceRequest, ObjectAndArrayCases) {
  // With both required keys gone, `workSessionId` is reported although `outputExcerpt` sorts
  // before it: missing fields are reported in declared order, not in key order. The array [1] is
  // both too short and of the wrong type, and the type wins because element 0 is read before the
  // end is reached. Nine elements fail even though the tenth, `capturedAt`, may be null.
  expect_reads<OperationalEvidenceRequest>(
      {
          {edited(kEvidence, R"({"id":"ev-1"})"), ""},
          {edited(kEvidence, R"({"work_session_id":"ws-1"})", {"workSessionId"}),
           "missing field `workSessionId`"},
          {edited(kEvidence, "{}", {"workSessionId", "outputExcerpt"}),
           "missing field `workSessionId`"},
          {edited(kEvidence, "{}", {"outputExcerpt"}), "missing field `outputExcerpt`"},
          {edited(kEvidence, R"({"outputExcerpt":null})"), "invalid type: null, expected a string"},
          {edited(kEvidence, R"({"note":false})"),
           "invalid type: boolean `false`, expected a string"},
          {json(R"(["ws-1",null,null,null,null,null,null,"x",null])"),
           "invalid length 9, expected struct OperationalEvidenceRequest with 10 elements"},
          {json(R"(["ws-1",null,null,null,null,null,null,"x",null,null,null])"),
           "invalid length 11, expected fewer elements in array"},
          {json(R"(["ws-1",null,null,null,null,null,null,"x",null,null])"), ""},
          {json("[1]"), "invalid type: integer `1`, expected a string"},
          {json("true"),
           "invalid type: boolean `true`, expected struct OperationalEvidenceRequest"},
      },
      &read_record_from_json_value<OperationalEvidenceRequest>);
}

}  // namespace
}  // namespace halvion
