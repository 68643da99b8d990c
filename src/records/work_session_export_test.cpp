// The Work Session export file: a fixed package written byte for byte as the committed golden
// file and read back equal, the layout of an empty package, and the reader's failure texts
// and positions for the package's own members.
#include "records/engine/record.h"
#include "records/work_session_export.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvion {
namespace {

// The directory comes from a macro set by the build. A file that cannot be opened marks the test
// as failed and yields an empty text, since EXPECT, unlike ASSERT, may stand in a function that
// returns a value.
std::string read_fixture(const std::string& name) {
  // Binary mode keeps the bytes as they are. In text mode some platforms translate line ends,
  // which would hide or cause differences in a comparison byte for byte.
  std::ifstream file(std::string(HALVION_RECORDS_TESTDATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Shared by the timeline event and the first recorded command, so both places in the file show the
// same object: 12 lines, 640 bytes, with output and a warning but no error and not truncated.
SessionCommandOutputSummary golden_summary() {
  return {12, 640, true, false, true, false};
}

// Builds the package the committed file was written from, so a value changed here needs the same
// change in that file. The texts hold quotes, backslashes, control characters and letters outside
// ASCII, and some optional members stay unset, so that escaping and nulls are both covered.
WorkSessionExportPackage golden_package() {
  WorkSessionExportPackage p;
  p.schema_version = 1;
  p.exported_at = "2026-03-04T05:06:07.089Z";

  // A reference into the package, so the lines below fill it in place.
  WorkSessionRecord& ws = p.work_session;
  ws.id = "ws-core-7";
  ws.session_type = "troubleshooting";
  ws.reference = "INC-7 \"core\" / edge";
  ws.customer = "Acme \u00c9nergie";
  ws.circuit_service = "MPLS-100";
  ws.product = "L3VPN";
  ws.objective = "Restore BGP\nthen verify";
  ws.engineer = "R\u00e9mi";
  ws.status = "completed";
  ws.started_at = "2026-03-04T01:00:00.000Z";
  // Written with a blank and without "Z", unlike started_at. The reader takes times as plain
  // texts, so both styles must pass unchanged.
  ws.ended_at = "2026-03-04 04:30:00";
  // Fits the two times above: from 01:00 to 04:30 is 3.5 hours, so 12600 seconds.
  ws.active_duration_seconds = 12600;
  ws.created_at = "2026-03-04 01:00:00";
  ws.updated_at = "2026-03-04 04:30:00";
  ws.backend_work_session_id = "be-77";
  ws.sync_enabled = true;
  ws.cloud_sync_status = "synced";
  ws.last_synced_at = "2026-03-04 04:31:00";
  ws.cloud_workspace_id = "w1";
  ws.cloud_workspace_name = "NOC \u65e5\u672c";
  ws.last_cloud_trace_record_id = "rec-1";
  ws.last_cloud_trace_id = "tr-1";
  ws.last_cloud_trace_sha256 = "ab12";
  ws.last_cloud_trace_revision = 3;
  // One device with a terminal session and one without. The linkedAt time of the second occurs in
  // an edit of the nested fault test, which searches for that very text.
  ws.linked_devices = {
      {"dev-1", "pe1.lab", "10.0.0.1", "session-1", "2026-03-04 01:05:00"},
      {"dev-2", "pe2.lab", "10.0.0.2", std::nullopt, "2026-03-04 01:06:00"},
  };

  // Sets just this one of the two contexts. provisioning_context stays empty, so the file shows an
  // object for one and null for the other.
  p.troubleshooting_context = TroubleshootingContextRecord{
      "ws-core-7",           "INC-7",    "BGP down\tflapping", "Back\\slash \x1b[0m",
      "Call carrier \U0001F4DE", "resolved", "2026-03-04 04:00:00"};

  // All members have a value here, the counterpart of the sparse note event that follows.
  OperationalTimelineEventRecord command_event;
  command_event.id = "tl-1";
  command_event.work_session_id = "ws-core-7";
  command_event.event_type = "command";
  command_event.device_id = "dev-1";
  command_event.hostname = "pe1.lab";
  command_event.management_ip = "10.0.0.1";
  command_event.terminal_session_id = "session-1";
  command_event.session_history_id = "history-1";
  command_event.command = "show bgp summary";
  command_event.output = "Neighbor  State\r\n10.0.0.9  Idle";
  command_event.raw_terminal_output = "\x1b[1mNeighbor\x1b[0m";
  command_event.output_summary = golden_summary();
  command_event.summary = "BGP neighbour idle";
  command_event.occurred_at = "2026-03-04T01:10:00.000Z";
  // Four members are set. The unset optional ones, the Work Session id among them, become null and
  // the two output texts stay empty, because belonging to the package does not fill them in.
  OperationalTimelineEventRecord note_event;
  note_event.id = "tl-2";
  note_event.event_type = "note";
  note_event.summary = "Carrier ticket opened";
  note_event.occurred_at = "2026-03-04T02:00:00.000Z";
  p.timeline_events = {command_event, note_event};

  // The history id and the note stay unset and are written as null among members that have values.
  OperationalEvidenceRecord evidence;
  evidence.id = "ev-1";
  evidence.work_session_id = "ws-core-7";
  evidence.device_id = "dev-1";
  evidence.hostname = "pe1.lab";
  evidence.management_ip = "10.0.0.1";
  evidence.terminal_session_id = "session-1";
  evidence.command = "show log | i BGP";
  // Ends in the byte 0x7f. JSON demands escapes for control characters below 0x20, and this one
  // lies above that range.
  evidence.output_excerpt = "%BGP-5-ADJCHANGE: neighbor 10.0.0.9 Down\x7f";
  evidence.captured_at = "2026-03-04T01:12:00.000Z";
  p.evidence = {evidence};

  SessionHistoryCommandRecord show;
  show.work_session_id = "ws-core-7";
  show.command = "show bgp summary";
  // Tab and carriage return are kept in the raw input, while the submitted text next to it has
  // neither.
  show.raw_input = "show bgp sum\t\r";
  show.submitted_command = "show bgp sum";
  show.normalized_command = "show bgp summary";
  // 0.85 has no exact binary form. The package read back is equal only if the written digits lead
  // to the very same number.
  show.normalization_confidence = 0.85;
  show.parser_version = "capture-2";
  show.raw_terminal_output = "Neighbor\r\n";
  show.timestamp = "2026-03-04T01:10:00.000Z";
  show.ended_at = "2026-03-04T01:10:02.000Z";
  show.output = "Neighbor  State";
  show.output_bytes = 640;
  show.output_summary = golden_summary();
  // A command with little more than its text and time, to show the defaults of the other members
  // inside a list that also has a full one.
  SessionHistoryCommandRecord exit_command;
  exit_command.command = "exit";
  exit_command.timestamp = "2026-03-04T01:29:00.000Z";
  // Must stay true: the nested fault test looks for this member with the value true and replaces
  // it by 1.
  exit_command.output_truncated = true;

  SessionHistoryRecord first;
  first.id = "history-1";
  first.work_session_id = "ws-core-7";
  first.device_id = "dev-1";
  first.hostname = "pe1.lab";
  first.management_ip = "10.0.0.1";
  first.vendor = "Nokia";
  first.role = "PE";
  first.location = "Paris";
  first.started_at = "2026-03-04T01:05:00.000Z";
  first.ended_at = "2026-03-04T01:30:00.000Z";
  first.status = "closed";
  // This is JSON inside a text. It has to stay a string, with its quotes and its line feed
  // escaped, and must not be written as an object.
  first.raw_terminal_stream = "{\"timestamp\":\"t\",\"direction\":\"output\",\"data\":\"x\"}\n";
  first.commands = {show, exit_command};
  // No end time and no commands, so it covers a session that is still open next to the closed one.
  SessionHistoryRecord second;
  second.id = "history-2";
  second.hostname = "pe2.lab";
  second.management_ip = "10.0.0.2";
  second.started_at = "2026-03-04T02:05:00.000Z";
  second.status = "open";
  p.session_history = {first, second};
  return p;
}

// Checks both directions against the same file. Comparing the written text alone would miss a
// reader that drops a member, and comparing the reading alone would miss a changed layout.
TEST(WorkSessionExportPackage, WritesTheGoldenFileByteForByteAndReadsItBackEqual) {
  const std::string golden = read_fixture("work_session_export.json");
  // Stops here if the file could not be read, so that the long comparisons below do not add noise.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(serialize_work_session_export_package_pretty(golden_package()), golden);

  Result<WorkSessionExportPackage> back = parse_work_session_export_package_json(golden);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, golden_package());
}

// Spells out the layout in full. Members without a value are still written, as null, "", 0 or
// false according to their type; an empty list is [] on its own line, with no line break inside;
// and the text ends at the closing brace.
TEST(WorkSessionExportPackage, AnEmptyWorkSessionShowsEmptyListsAndNullContexts) {
  WorkSessionExportPackage p;
  p.schema_version = kWorkSessionExportSchemaVersion;
  p.exported_at = "2026-01-01T00:00:00.000Z";
  p.work_session.id = "ws-a";
  p.work_session.session_type = "audit";
  p.work_session.status = "active";
  p.work_session.started_at = "2026-01-01 00:00:00";
  const std::string text = serialize_work_session_export_package_pretty(p);
  EXPECT_EQ(text,
            "{\n"
            "  \"schemaVersion\": 1,\n"
            "  \"exportedAt\": \"2026-01-01T00:00:00.000Z\",\n"
            "  \"workSession\": {\n"
            "    \"id\": \"ws-a\",\n"
            "    \"sessionType\": \"audit\",\n"
            "    \"reference\": \"\",\n"
            "    \"customer\": \"\",\n"
            "    \"circuitService\": \"\",\n"
            "    \"product\": \"\",\n"
            "    \"objective\": \"\",\n"
            "    \"engineer\": \"\",\n"
            "    \"status\": \"active\",\n"
            "    \"startedAt\": \"2026-01-01 00:00:00\",\n"
            "    \"pausedAt\": null,\n"
            "    \"endedAt\": null,\n"
            "    \"activeDurationSeconds\": 0,\n"
            "    \"createdAt\": \"\",\n"
            "    \"updatedAt\": \"\",\n"
            "    \"archivedAt\": null,\n"
            "    \"backendWorkSessionId\": null,\n"
            "    \"syncEnabled\": false,\n"
            "    \"cloudSyncStatus\": \"\",\n"
            "    \"lastSyncedAt\": null,\n"
            "    \"cloudWorkspaceId\": null,\n"
            "    \"cloudWorkspaceName\": null,\n"
            "    \"lastCloudTraceRecordId\": null,\n"
            "    \"lastCloudTraceId\": null,\n"
            "    \"lastCloudTraceSha256\": null,\n"
            "    \"lastCloudTraceRevision\": null,\n"
            "    \"lastCloudTraceEmittedAt\": null,\n"
            "    \"linkedDevices\": []\n"
            "  },\n"
            "  \"troubleshootingContext\": null,\n"
            "  \"provisioningContext\": null,\n"
            "  \"timelineEvents\": [],\n"
            "  \"evidence\": [],\n"
            "  \"sessionHistory\": []\n"
            "}");
  Result<WorkSessionExportPackage> back = parse_work_session_export_package_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  // Empty texts and nulls come back as they were, so an empty package equals its own reading too.
  EXPECT_EQ(*back, p);
}

// A Work Session object with only its required members.
constexpr const char* kSession =
    R"({"id":"ws","sessionType":"audit","reference":"r","customer":"c","circuitService":"s",)"
    R"("product":"p","objective":"o","engineer":"e","status":"active","startedAt":"t",)"
    R"("linkedDevices":[]})";

// A package from its members after "schemaVersion":1.
std::string package(std::string_view members) {
  // The members must not be empty, as a comma already stands before them. The part put in front is
  // 19 bytes long, which the columns in the fault test include.
  return R"({"schemaVersion":1,)" + std::string(members) + "}";
}

// The extra text goes right behind the Work Session object and has to bring its own leading comma,
// as in ,"provisioningContext":null. Without it the text is 288 bytes long.
std::string complete_package(std::string_view extra = "") {
  return package(R"("exportedAt":"t","workSession":)" + std::string(kSession) + std::string(extra) +
                 R"(,"timelineEvents":[],"evidence":[],"sessionHistory":[])");
}

TEST(WorkSessionExportPackage, ContextsMayBeNullOrLeftOutButListsMustBePresent) {
  // The third text has unknown members, one deeply nested and one that looks like the version, and
  // ends in blanks and line feeds. None of that is a fault.
  for (const std::string& text :
       {complete_package(), complete_package(R"(,"troubleshootingContext":null,"provisioningContext":null)"),
        complete_package(R"(,"workspace":{"deep":[[[{"x":null}]]]},"schema_version":9)") + "\n\n \t"}) {
    Result<WorkSessionExportPackage> read = parse_work_session_export_package_json(text);
    ASSERT_TRUE(read.ok()) << text << ": " << read.error();
    EXPECT_FALSE(read->troubleshooting_context.has_value());
    EXPECT_FALSE(read->provisioning_context.has_value());
    EXPECT_TRUE(read->evidence.empty());
    // The session text has no cloudSyncStatus, so that member may be left out and is then an empty
    // text, not null.
    EXPECT_EQ(read->work_session.cloud_sync_status, "");
  }
  // Any number that fits 16 bits reads well, 65535 being the greatest. Whether the version is
  // supported is not decided by the reader.
  for (const char* version : {"0", "2", "65535"}) {
    std::string text = complete_package();
    // Replaces the first ":1,", three characters. That is the version, because schemaVersion is
    // the first member of the text.
    text.replace(text.find(":1,"), 3, std::string(":") + version + ",");
    EXPECT_TRUE(parse_work_session_export_package_json(text).ok()) << text;
  }
  // In the array form the contexts cannot be left out: the two nulls keep the three lists at
  // places 5, 6 and 7.
  const std::string as_array = std::string(R"([1,"t",)") + kSession + ",null,null,[],[],[]]";
  Result<WorkSessionExportPackage> array_form = parse_work_session_export_package_json(as_array);
  ASSERT_TRUE(array_form.ok()) << array_form.error();
  EXPECT_EQ(array_form->work_session.id, "ws");
}

TEST(WorkSessionExportPackage, ReadingFaultsAndTheirPositions) {
  // Without "evidence":[] and its comma the text is 14 bytes shorter than the 288 of a complete
  // package. The missing member is noticed at the closing brace, hence column 274.
  const std::string without_evidence = package(R"("exportedAt":"t","workSession":)" +
                                               std::string(kSession) +
                                               R"(,"timelineEvents":[],"sessionHistory":[])");
  // For the version, a number outside 0 to 65535 is an invalid value, while 1.0 and "1" are an
  // invalid type. Lists may be empty but not null. Too few array elements are reported with their
  // count at the closing bracket; a surplus one counts as trailing characters at its first byte,
  // as does a second package after a blank: 288, then the blank, then column 290. An empty text
  // has column 0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "missing field `schemaVersion` at line 1 column 2"},
      {R"({"schemaVersion":1})", "missing field `exportedAt` at line 1 column 19"},
      {R"({"schema_version":1,"SchemaVersion":1})", "missing field `schemaVersion` at line 1 column 38"},
      {R"({"schemaVersion":1.0})", "invalid type: floating point `1.0`, expected u16 at line 1 column 20"},
      {R"({"schemaVersion":70000})", "invalid value: integer `70000`, expected u16 at line 1 column 22"},
      {R"({"schemaVersion":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 19"},
      {R"({"schemaVersion":"1"})", "invalid type: string \"1\", expected u16 at line 1 column 20"},
      {R"({"schemaVersion":1,"schemaVersion":1})", "duplicate field `schemaVersion` at line 1 column 34"},
      {without_evidence, "missing field `evidence` at line 1 column 274"},
      {complete_package().replace(complete_package().find(R"("evidence":[])"), 13, R"("evidence":null)"),
       "invalid type: null, expected a sequence at line 1 column 269"},
      {package(R"("troubleshootingContext":null,"troubleshootingContext":null)"),
       "duplicate field `troubleshootingContext` at line 1 column 73"},
      {package(R"("provisioningContext":nil)"), "expected ident at line 1 column 43"},
      {package(R"("troubleshootingContext":7)"),
       "invalid type: integer `7`, expected struct TroubleshootingContextRecord at line 1 column 45"},
      {"[]", "invalid length 0, expected struct WorkSessionExportPackage with 8 elements at line 1 column 2"},
      {std::string(R"([1,"t",)") + kSession + ",null,null,[],[]]",
       "invalid length 7, expected struct WorkSessionExportPackage with 8 elements at line 1 column 207"},
      {std::string(R"([1,"t",)") + kSession + ",null,null,[],[],[],[]]",
       "trailing characters at line 1 column 211"},
      {complete_package() + R"( {"schemaVersion":1})", "trailing characters at line 1 column 290"},
      {"\"package\"", "invalid type: string \"package\", expected struct WorkSessionExportPackage at line 1 column 9"},
      {package(R"("exportedAt":"t","workSession":null)"),
       "invalid type: null, expected struct WorkSessionRecord at line 1 column 54"},
  };
  // The checks do not stop at the first failure, so one run shows all the messages that changed.
  for (const auto& [text, message] : cases) {
    Result<WorkSessionExportPackage> read = parse_work_session_export_package_json(text);
    EXPECT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error(), message) << text;
  }
}

// A fault deep inside the file is named by its own record's message, at its place in the file.
TEST(WorkSessionExportPackage, NestedFaultsCarryTheirPositionInTheWholeFile) {
  // The expected lines and columns count in the golden file with one edit made. Adding or removing
  // a member there, or an element in its lists, moves those that come after it.
  const std::string golden = read_fixture("work_session_export.json");
  // Each entry is the text to find, its replacement and the message. The third depends on the
  // twelve blanks of indentation: they select the summary inside a recorded command, since the one
  // in the timeline event stands less deep. In the second, renaming linkedAt leaves it missing,
  // which is reported at the device's closing brace, six blanks in and so column 7.
  const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> edits = {
      {{"\"outputTruncated\": true", "\"outputTruncated\": 1"},
       "invalid type: integer `1`, expected a boolean at line 166 column 30"},
      {{"\"linkedAt\": \"2026-03-04 01:06:00\"", "\"linked\": 0"},
       "missing field `linkedAt` at line 46 column 7"},
      {{"\"hasWarning\": true,\n            \"truncated\": false",
        "\"hasWarning\": true,\n            \"hasWarning\": false"},
       "duplicate field `hasWarning` at line 150 column 24"},
      {{"\"capturedAt\": \"2026-03-04T01:12:00.000Z\"\n    }",
        "\"capturedAt\": \"2026-03-04T01:12:00.000Z\"\n    }, 7"},
       "invalid type: integer `7`, expected struct OperationalEvidenceRecord at line 113 column 8"},
  };
  for (const auto& [edit, message] : edits) {
    // Works on a fresh copy, so edits do not add up and shift each other's positions.
    std::string text = golden;
    const std::size_t at = text.find(edit.first);
    // Guards the replacement below: with the position npos, std::string::replace would throw
    // instead of telling which text is gone from the file.
    ASSERT_NE(at, std::string::npos) << edit.first;
    text.replace(at, edit.first.size(), edit.second);
    EXPECT_EQ(parse_work_session_export_package_json(text).error(), message) << edit.second;
  }
}

// Indexes run from 0 to 7 in table order, so provisioningContext, the fifth key, gives 4. The C++
// spelling and a capital letter both give -1, which is why such members are skipped as unknown
// when a package is read.
TEST(WorkSessionExportPackage, MatcherKnowsTheEightKeysExactly) {
  EXPECT_EQ(match_field(kRecordTable<WorkSessionExportPackage>, "schemaVersion"), 0);
  EXPECT_EQ(match_field(kRecordTable<WorkSessionExportPackage>, "provisioningContext"), 4);
  EXPECT_EQ(match_field(kRecordTable<WorkSessionExportPackage>, "sessionHistory"), 7);
  EXPECT_EQ(match_field(kRecordTable<WorkSessionExportPackage>, "schema_version"), -1);
  EXPECT_EQ(match_field(kRecordTable<WorkSessionExportPackage>, "Evidence"), -1);
}

}  // namespace
}  // namespace halvion
