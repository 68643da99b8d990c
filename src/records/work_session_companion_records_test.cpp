// The companions of a Work Session: the two contexts, the linked device, timeline events and
// evidence, written in their three forms and read back from an export file's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/engine/record.h"
#include "records/json/json_value_writer.h"
#include "records/operational_records.h"
#include "records/records_test_support.h"
#include "records/work_session_context_records.h"
#include "records/work_session_link_records.h"

namespace halvion {
namespace {

using testing_support::keys_of;
using testing_support::read_whole_text;

// Values are given by position, in the order the struct declares its members. They are plain
// texts, so two swapped values would still compile and show up just as failed expectations further
// down.
TroubleshootingContextRecord troubleshooting() {
  return {"ws-a", "INC-1", "BGP down", "one site", "check peer", "Investigating", "u"};
}

// The status is deliberately no known word: the record layer carries the text as it is, so writing
// and reading it back must not change or refuse it.
ProvisioningContextRecord provisioning() {
  return {"ws-b", "ACME", "CIR-9", "ORD-1", "DIA", "1G", "A <-> B", "order optics", "any text at all", "u"};
}

// Sets all fourteen members, so no optional one is null here. Tests that need a null either reset
// a member of this event, as the pretty test does with work_session_id, or build a bare event by
// position.
OperationalTimelineEventRecord timeline_event() {
  OperationalTimelineEventRecord event;
  event.id = "tl-1";
  event.work_session_id = "ws-a";
  event.event_type = "command_executed";
  event.device_id = "r1";
  event.hostname = "r1.lab";
  event.management_ip = "10.0.0.1";
  event.terminal_session_id = "session-1";
  event.session_history_id = "history-1";
  event.command = "show bgp";
  event.output = "Neighbor\n";
  event.raw_terminal_output = "Neighbor\r\n\x1b[K";
  // The numbers fit the output above: "Neighbor\n" is one line of 8 letters and a line feed, so 9
  // bytes. The four flags follow in the order hasOutput, hasError, hasWarning, truncated.
  event.output_summary = SessionCommandOutputSummary{1, 9, true, false, false, false};
  event.summary = "Ran show bgp";
  event.occurred_at = "2026-01-01T10:00:00.000Z";
  return event;
}

// Fills all eleven members, with a note, so that the round trip also covers optional texts that
// hold a value.
OperationalEvidenceRecord evidence() {
  return {"ev-1", "ws-a", "r1", "r1.lab", "10.0.0.1", "session-1", "history-1", "show bgp",
          "Neighbor", "peer flaps", "2026-01-01T10:01:00.000Z"};
}

// Compact text has no blanks between tokens and keeps the members in table order, not sorted. An
// optional member without a value is written as null under its key, so a reader of the answer
// finds the same keys whatever the record holds.
TEST(CompanionWriters, CompactAnswers) {
  EXPECT_EQ(record_to_compact_json(troubleshooting()),
            R"({"workSessionId":"ws-a","ticket":"INC-1","problem":"BGP down","impact":"one site",)"
            R"("nextStep":"check peer","investigationStatus":"Investigating","updatedAt":"u"})");
  EXPECT_EQ(record_to_compact_json(provisioning()),
            R"({"workSessionId":"ws-b","customer":"ACME","circuitIdentifier":"CIR-9",)"
            R"("orderReference":"ORD-1","product":"DIA","bandwidth":"1G","endpoints":"A <-> B",)"
            R"("nextStep":"order optics","provisioningStatus":"any text at all","updatedAt":"u"})");
  EXPECT_EQ(record_to_compact_json(timeline_event()),
            R"({"id":"tl-1","workSessionId":"ws-a","eventType":"command_executed","deviceId":"r1",)"
            R"("hostname":"r1.lab","managementIp":"10.0.0.1","terminalSessionId":"session-1",)"
            R"("sessionHistoryId":"history-1","command":"show bgp","output":"Neighbor\n",)"
            R"("rawTerminalOutput":"Neighbor\r\n\u001b[K","outputSummary":{"outputLines":1,)"
            R"("outputBytes":9,"hasOutput":true,"hasError":false,"hasWarning":false,)"
            R"("truncated":false},"summary":"Ran show bgp","occurredAt":"2026-01-01T10:00:00.000Z"})");
  // For an optional text, {} means no value, while "" in the excerpt's place is a required text
  // that is empty. The expected answer keeps the two apart: six nulls, then "outputExcerpt":"",
  // then a null note.
  OperationalEvidenceRecord bare{"ev-2", "ws-a", {}, {}, {}, {}, {}, {}, "", {}, "c"};
  EXPECT_EQ(record_to_compact_json(bare),
            R"({"id":"ev-2","workSessionId":"ws-a","deviceId":null,"hostname":null,)"
            R"("managementIp":null,"terminalSessionId":null,"sessionHistoryId":null,"command":null,)"
            R"("outputExcerpt":"","note":null,"capturedAt":"c"})");
  // A list without elements is still an array, not null and not an empty text.
  EXPECT_EQ(record_to_compact_json(std::vector<OperationalTimelineEventRecord>{}), "[]");
  EXPECT_EQ(record_to_compact_json(std::vector<OperationalEvidenceRecord>{}), "[]");
  // The list form adds nothing to its elements but brackets and a comma, so the expected text can
  // be put together from two single answers.
  const std::string two = record_to_compact_json(std::vector<OperationalEvidenceRecord>{bare, bare});
  EXPECT_EQ(two, "[" + record_to_compact_json(bare) + "," +
                     record_to_compact_json(bare) + "]");
}

// The value tree orders keys by their bytes, whereas the text writers follow the table. For the
// troubleshooting context workSessionId is first in the compact text but last in the tree, so the
// two forms hold the same members in different order.
TEST(CompanionWriters, ValueTreeKeysInByteOrder) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys_of(record_to_value(troubleshooting())),
            (Keys{"impact", "investigationStatus", "nextStep", "problem", "ticket", "updatedAt",
                  "workSessionId"}));
  EXPECT_EQ(keys_of(record_to_value(provisioning())),
            (Keys{"bandwidth", "circuitIdentifier", "customer", "endpoints", "nextStep",
                  "orderReference", "product", "provisioningStatus", "updatedAt", "workSessionId"}));
  // The session id has no value here, yet its key is expected in the tree: absent optionals are
  // kept as members and not dropped.
  EXPECT_EQ(keys_of(record_to_value(WorkSessionLinkedDevice{"r1", "h", "ip", {}, "l"})),
            (Keys{"deviceId", "hostname", "linkedAt", "managementIp", "terminalSessionId"}));
  const JsonValue event = record_to_value(timeline_event());
  EXPECT_EQ(keys_of(event),
            (Keys{"command", "deviceId", "eventType", "hostname", "id", "managementIp", "occurredAt",
                  "output", "outputSummary", "rawTerminalOutput", "sessionHistoryId", "summary",
                  "terminalSessionId", "workSessionId"}));
  // The nested summary is a tree of its own and is sorted too: hasError leads, although
  // outputLines comes first in the compact text.
  EXPECT_EQ(keys_of(*event.as_object().find("outputSummary")),
            (Keys{"hasError", "hasOutput", "hasWarning", "outputBytes", "outputLines", "truncated"}));
  EXPECT_EQ(keys_of(record_to_value(evidence())),
            (Keys{"capturedAt", "command", "deviceId", "hostname", "id", "managementIp", "note",
                  "outputExcerpt", "sessionHistoryId", "terminalSessionId", "workSessionId"}));
  // Writing a tree as text keeps the tree's order, so the text starts with impact. The ten
  // characters compared are the brace, the eight of the quoted key and the colon.
  EXPECT_EQ(write_json_compact(record_to_value(troubleshooting()))
                .substr(0, 10),
            R"({"impact":)");
}

// Pretty text indents by two blanks per level, so the event's members stand at two and those of
// its summary at four. The checks look at fragments: a null member, the opening of the nested
// object, and its closing brace back at two blanks with a comma after it.
TEST(CompanionWriters, PrettyTimelineEventNestsItsSummary) {
  OperationalTimelineEventRecord event = timeline_event();
  // Dropping the value gives the null line expected below; the event from timeline_event() has
  // none to show.
  event.work_session_id.reset();
  std::string out;
  append_record_pretty(out, event);
  EXPECT_NE(out.find("  \"workSessionId\": null,\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  \"outputSummary\": {\n    \"outputLines\": 1,\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    \"truncated\": false\n  },\n  \"summary\""), std::string::npos) << out;
  // The text ends at the closing brace, with no line feed after it.
  EXPECT_EQ(out.back(), '}');
}

// Every record written in both text forms reads back equal.
TEST(CompanionRoundTrip, WrittenThenReadBackEqual) {
  // Takes the reader as an argument, so one lambda serves the different record types. An ASSERT
  // that fails leaves just this lambda: the other text form of that record is skipped, and the
  // test goes on with the next record.
  const auto check = [](const auto& record, auto reader) {
    for (const std::string& text : {record_to_pretty_json(record), record_to_compact_json(record)}) {
      auto back = read_whole_text(text, reader);
      ASSERT_TRUE(back.ok()) << back.error() << "\n" << text;
      EXPECT_EQ(*back, record) << text;
    }
  };
  check(troubleshooting(), read_record_from_text<TroubleshootingContextRecord>);
  check(provisioning(), read_record_from_text<ProvisioningContextRecord>);
  // The two devices differ only in the session id, an empty text against no value. Comparing each
  // with its own reading proves that "" does not turn into null on the way, nor null into "".
  for (const WorkSessionLinkedDevice& device :
       {WorkSessionLinkedDevice{"r1", "h", "ip", "", "l"}, WorkSessionLinkedDevice{"r1", "h", "ip", {}, "l"}}) {
    check(device, read_record_from_text<WorkSessionLinkedDevice>);
  }
  // The opposite of timeline_event(): every optional member, the summary object among them, has no
  // value, and both output texts are empty.
  OperationalTimelineEventRecord bare_event{"tl-2", {}, "note_added", {}, {}, {}, {}, {}, {}, "", "", {}, "s", "o"};
  for (const OperationalTimelineEventRecord& event : {timeline_event(), bare_event}) {
    check(event, read_record_from_text<OperationalTimelineEventRecord>);
  }
  check(evidence(), read_record_from_text<OperationalEvidenceRecord>);
}

// Reads each text and compares the whole message, position suffix included, so a reader that finds
// the right fault one byte too early or late fails as well. A text that unexpectedly reads well
// ends the helper at once, leaving its later cases unchecked, while the calling test continues.
template <typename Reader>
void expect_failures(const std::vector<std::pair<std::string, std::string>>& cases, Reader reader) {
  for (const auto& [text, message] : cases) {
    auto record = read_whole_text(text, reader);
    ASSERT_FALSE(record.ok()) << text;
    EXPECT_EQ(record.error(), message) << text;
  }
}

// Shows where faults are placed. A short array is reported at its closing bracket (column 29), a
// surplus element at its first byte (34), a missing member at the closing brace (122) and a
// repeated key at its closing quote (43). Keys are compared with case, so "WorkSessionId" is an
// unknown member and the real one counts as missing.
TEST(ContextsFromText, Faults) {
  expect_failures(
      {
          {R"(["ws","t","p","i","n","Open"])",
           "invalid length 6, expected struct TroubleshootingContextRecord with 7 elements at line 1 column 29"},
          {R"(["ws","t","p","i","n","Open","u","x"])", "trailing characters at line 1 column 34"},
          {R"({"WorkSessionId":"ws","ticket":"t","problem":"p","impact":"i","nextStep":"n","investigationStatus":"Open","updatedAt":"u"})",
           "missing field `workSessionId` at line 1 column 122"},
          {R"({"workSessionId":"ws","ticket":"t","ticket":"t"})", "duplicate field `ticket` at line 1 column 43"},
      },
      read_record_from_text<TroubleshootingContextRecord>);
  // A required text refuses null, and the fault stands at the last letter of the word: column 37.
  // The C++ name work_session_id is not accepted for the key workSessionId. The array form must
  // have ten elements, so nine are refused even though the first nine are well formed.
  expect_failures(
      {
          {"{}", "missing field `workSessionId` at line 1 column 2"},
          {R"({"workSessionId":"ws","customer":null})",
           "invalid type: null, expected a string at line 1 column 37"},
          {R"({"work_session_id":"ws","customer":"c","circuitIdentifier":"ci","orderReference":"o","product":"p","bandwidth":"b","endpoints":"e","nextStep":"n","provisioningStatus":"Planned","updatedAt":"u"})",
           "missing field `workSessionId` at line 1 column 193"},
          {R"(["ws","c","ci","o","p","b","e","n","Planned"])",
           "invalid length 9, expected struct ProvisioningContextRecord with 10 elements at line 1 column 45"},
          {R"("ws-a")", "invalid type: string \"ws-a\", expected struct ProvisioningContextRecord at line 1 column 6"},
      },
      read_record_from_text<ProvisioningContextRecord>);

  // Two rules in one text: empty strings satisfy required members, and an unknown member is
  // skipped whole. The skipped value nests arrays and objects and has a bracket inside a string,
  // so a skip that merely counted brackets would stop at the wrong place.
  Result<ProvisioningContextRecord> empty_texts = read_whole_text(
      R"({"workSessionId":"","customer":"","circuitIdentifier":"","orderReference":"","product":"",)"
      R"("extra":{"a":[[{}],{"b":[1,"]"]}]},"bandwidth":"","endpoints":"","nextStep":"",)"
      R"("provisioningStatus":"","updatedAt":""})",
      read_record_from_text<ProvisioningContextRecord>);
  ASSERT_TRUE(empty_texts.ok()) << empty_texts.error();
  // Every text read was empty and the unknown member left no trace, so the result equals a default
  // record.
  EXPECT_EQ(*empty_texts, ProvisioningContextRecord{});
}

// The optional reader has two layers: the Result tells whether the text was well formed, the
// optional inside it whether there was a record. For null the Result is ok and the optional is
// empty; the blank in front is skipped.
TEST(ContextsFromText, OptionalForms) {
  JsonTextInput null_text(" null");
  Result<std::optional<ProvisioningContextRecord>> none =
      read_kind_from_text<std::optional<ProvisioningContextRecord>>(null_text);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());

  // What is not null goes to the record reader, so the message names the struct and not an
  // optional.
  JsonTextInput seven("7");
  none = read_kind_from_text<std::optional<ProvisioningContextRecord>>(seven);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "invalid type: integer `7`, expected struct ProvisioningContextRecord at line 1 column 1");

  // The first letter n already settles that null must follow. The fourth byte is a blank instead
  // of the second l, hence column 4 and a complaint about the word rather than about the record.
  JsonTextInput misspelt("nul ");
  Result<std::optional<TroubleshootingContextRecord>> context =
      read_kind_from_text<std::optional<TroubleshootingContextRecord>>(misspelt);
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error(), "expected ident at line 1 column 4");

  const std::string text = record_to_compact_json(troubleshooting());
  JsonTextInput present(text);
  context = read_kind_from_text<std::optional<TroubleshootingContextRecord>>(present);
  ASSERT_TRUE(context.ok()) << context.error();
  EXPECT_EQ(context->value(), troubleshooting());
}

// In the array form the place decides the member, so an absent session id has to be held open by
// null. The object form below gives the same member as an empty text.
TEST(LinkedDeviceFromText, ArrayFormAndEmptySession) {
  Result<WorkSessionLinkedDevice> device =
      read_whole_text(R"(["r1","r1.lab","10.0.0.1",null,"l"])", read_record_from_text<WorkSessionLinkedDevice>);
  ASSERT_TRUE(device.ok()) << device.error();
  EXPECT_FALSE(device->terminal_session_id.has_value());

  device = read_whole_text(R"({"deviceId":"r1","hostname":"h","managementIp":"ip","terminalSessionId":"","linkedAt":"l"})",
                           read_record_from_text<WorkSessionLinkedDevice>);
  ASSERT_TRUE(device.ok()) << device.error();
  // An empty text is a value: the optional is set and holds "". Written again it must come out as
  // "", not as null.
  EXPECT_EQ(device->terminal_session_id, std::string());
  std::string written;
  append_record_compact(written, *device);
  EXPECT_NE(written.find(R"("terminalSessionId":"",)"), std::string::npos) << written;

  // Four elements lack linkedAt. The null in fourth place counts as an element, so the length
  // reported is 4.
  expect_failures(
      {{R"(["r1","r1.lab","10.0.0.1",null])",
        "invalid length 4, expected struct WorkSessionLinkedDevice with 5 elements at line 1 column 31"},
       {"true", "invalid type: boolean `true`, expected struct WorkSessionLinkedDevice at line 1 column 4"}},
      read_record_from_text<WorkSessionLinkedDevice>);

  // The form is chosen per element: the first device is an array, the second an object that leaves
  // terminalSessionId out.
  JsonTextInput list(R"([["a","h","ip",null,"l"],{"deviceId":"b","hostname":"h","managementIp":"ip","linkedAt":"l"}])");
  Result<std::vector<WorkSessionLinkedDevice>> devices = read_kind_from_text<std::vector<WorkSessionLinkedDevice>>(list);
  ASSERT_TRUE(devices.ok()) << devices.error();
  ASSERT_EQ(devices->size(), 2u);
  EXPECT_EQ((*devices)[1].device_id, "b");
}

// The six members an event cannot do without, lacking braces so that a test can add more. The text
// is 102 bytes long and columns in the fault tests build on that: after "{" it ends at column 103,
// so in ,"deviceId":null,"deviceId" the second key closes at 130. Changing any value here shifts
// them.
const std::string kEventRequired =
    R"("id":"tl-1","eventType":"note_added","output":"","rawTerminalOutput":"","summary":"s","occurredAt":"o")";

// Left out, given as null, and null in array form lead to the same event. The second text also
// repeats the unknown key "junk": repetition is a fault for known keys, not for skipped ones.
TEST(TimelineEventFromText, PresenceAndNulls) {
  OperationalTimelineEventRecord expected{"tl-1", {}, "note_added", {}, {}, {}, {}, {}, {}, "", "", {}, "s", "o"};
  for (const std::string& text : std::vector<std::string>{
           "{" + kEventRequired + "}", "{" + kEventRequired + R"(,"outputSummary":null,"junk":1,"junk":[2]})",
           R"(["tl-1",null,"note_added",null,null,null,null,null,null,"","",null,"s","o"])"}) {
    Result<OperationalTimelineEventRecord> event =
        read_whole_text(text, read_record_from_text<OperationalTimelineEventRecord>);
    ASSERT_TRUE(event.ok()) << text << ": " << event.error();
    EXPECT_EQ(*event, expected) << text;
    // The first text had no outputSummary at all, yet the written event shows it as null: how a
    // member was absent is not remembered.
    EXPECT_NE(record_to_compact_json(*event).find(R"("outputSummary":null,)"),
              std::string::npos);
  }
  // A nested record may take the array form inside an object. Its six elements follow the
  // summary's member order, so 1 and 2 are lines and bytes.
  Result<OperationalTimelineEventRecord> with_array_summary = read_whole_text(
      "{" + kEventRequired + R"(,"outputSummary":[1,2,true,true,false,false]})",
      read_record_from_text<OperationalTimelineEventRecord>);
  ASSERT_TRUE(with_array_summary.ok()) << with_array_summary.error();
  EXPECT_EQ(with_array_summary->output_summary, (SessionCommandOutputSummary{1, 2, true, true, false, false}));
}

TEST(TimelineEventFromText, Faults) {
  expect_failures(
      {
          {R"({"id":"tl-1","eventType":"note_added","output":"","rawTerminalOutput":"","summary":"s"})",
           "missing field `occurredAt` at line 1 column 87"},
          {R"({"id":"tl-1","eventType":"note_added","rawTerminalOutput":"","occurredAt":"o"})",
           "missing field `output` at line 1 column 78"},
          {R"({"eventType":"note_added","output":"","rawTerminalOutput":"","occurredAt":"o"})",
           "missing field `id` at line 1 column 78"},
          {"{" + kEventRequired + R"(,"deviceId":null,"deviceId":"r1"})", "duplicate field `deviceId` at line 1 column 130"},
          // The blank after the repeated key is the last byte taken.
          {R"({"id":"tl-1","eventType":"e","id" 5})", "duplicate field `id` at line 1 column 34"},
          {R"({"eventType":5,"id":null})", "invalid type: integer `5`, expected a string at line 1 column 14"},
          {R"({"id":"tl-1","ID":"x","event_type":"note_added","output":"","rawTerminalOutput":"","summary":"s","occurredAt":"o"})",
           "missing field `eventType` at line 1 column 114"},
          {R"({"\u0069d":"a","id":"b"})", "duplicate field `id` at line 1 column 19"},
          {R"({"id":"tl-1","command":nil})", "expected ident at line 1 column 25"},
          {"{" + kEventRequired + R"(,"outputSummary":3})",
           "invalid type: integer `3`, expected struct SessionCommandOutputSummary at line 1 column 121"},
          {R"(["tl-1",null,"note_added",null,null,null,null,null,null,"","",null,"s"])",
           "invalid length 13, expected struct OperationalTimelineEventRecord with 14 elements at line 1 column 71"},
          {"[]", "invalid length 0, expected struct OperationalTimelineEventRecord with 14 elements at line 1 column 2"},
          {R"(["tl-1",null,"note_added",null,null,null,null,null,null,"","",null,"s","o",1])",
           "trailing characters at line 1 column 76"},
          {R"([null,null,"note_added",null,null,null,null,null,null,"","",null,"s","o"])",
           "invalid type: null, expected a string at line 1 column 5"},
          {"null", "invalid type: null, expected struct OperationalTimelineEventRecord at line 1 column 4"},
      },
      read_record_from_text<OperationalTimelineEventRecord>);

  // Columns count from the start of the list, not of the element: "[{" and the 102 bytes end at
  // 104, then "}" and "," bring the null to 107 through 110. One bad element fails the whole list.
  const std::string text = "[{" + kEventRequired + "},null]";
  JsonTextInput list(text);
  Result<std::vector<OperationalTimelineEventRecord>> events =
      read_kind_from_text<std::vector<OperationalTimelineEventRecord>>(list);
  ASSERT_FALSE(events.ok());
  EXPECT_EQ(events.error(), "invalid type: null, expected struct OperationalTimelineEventRecord at line 1 column 110");
}

// A missing note reads as no value. workSessionId differs from the timeline event's: here it is
// required, and evidence without it is refused.
TEST(EvidenceFromText, PresenceAndFaults) {
  Result<OperationalEvidenceRecord> without_note = read_whole_text(
      R"({"id":"ev-1","workSessionId":"ws","outputExcerpt":"x","capturedAt":"c"})",
      read_record_from_text<OperationalEvidenceRecord>);
  ASSERT_TRUE(without_note.ok()) << without_note.error();
  EXPECT_FALSE(without_note->note.has_value());

  expect_failures(
      {
          {R"({"id":"ev-1","outputExcerpt":"x","capturedAt":"c"})",
           "missing field `workSessionId` at line 1 column 50"},
          {R"(["ev-1","ws",null,null,null,null,null,null,"x",null])",
           "invalid length 10, expected struct OperationalEvidenceRecord with 11 elements at line 1 column 52"},
      },
      read_record_from_text<OperationalEvidenceRecord>);

  // Blanks around and inside the brackets do not count as an element, so the list is empty and not
  // a fault.
  JsonTextInput empty(" [ ] ");
  Result<std::vector<OperationalEvidenceRecord>> none = read_kind_from_text<std::vector<OperationalEvidenceRecord>>(empty);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());
}

// match_field gives the key's place in the record table, counted from 0, or -1 when the table does
// not have it. updatedAt is the seventh member of the troubleshooting context, so 6. Moving a
// member in a describe_record table changes these numbers. C++ names and other letter case do not
// match.
TEST(CompanionKeys, MatchersAreExact) {
  EXPECT_EQ(match_field(kRecordTable<TroubleshootingContextRecord>, "updatedAt"), 6);
  EXPECT_EQ(match_field(kRecordTable<ProvisioningContextRecord>, "provisioningStatus"), 8);
  EXPECT_EQ(match_field(kRecordTable<OperationalTimelineEventRecord>, "outputSummary"), 11);
  EXPECT_EQ(match_field(kRecordTable<OperationalTimelineEventRecord>, "event_type"), -1);
  EXPECT_EQ(match_field(kRecordTable<OperationalEvidenceRecord>, "note"), 9);
  EXPECT_EQ(match_field(kRecordTable<OperationalEvidenceRecord>, "Note"), -1);
}

}  // namespace
}  // namespace halvion
