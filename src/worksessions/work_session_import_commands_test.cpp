// The import of a Work Session export file through the real program over a real database
// file: a Work Session built and exported by the other commands and brought back, variants of
// the hand-written export file, the active-time accounting and the all-or-nothing write.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"
#include "worksessions/testing/core_export_text.h"
#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using testing::core_export_text;
using testing::edited;
using testing::failed;
using testing::InvokeAnswer;
using testing::kCoreStatus;
using testing::with_times_as_now;

// Every table an import writes to, with the column that ties a row to its Work Session.
const char* const kImportedRowCounts =
    "SELECT (SELECT COUNT(*) FROM work_sessions) || ',' || "
    "(SELECT COUNT(*) FROM work_session_links) || ',' || "
    "(SELECT COUNT(*) FROM troubleshooting_contexts) || ',' || "
    "(SELECT COUNT(*) FROM provisioning_contexts) || ',' || "
    "(SELECT COUNT(*) FROM session_history_sessions) || ',' || "
    "(SELECT COUNT(*) FROM session_history_commands) || ',' || "
    "(SELECT COUNT(*) FROM operational_timeline_events) || ',' || "
    "(SELECT COUNT(*) FROM operational_evidence)";

std::string json_string(const std::string& text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string import_args(const std::string& package_text) {
  return R"({"packageJson":)" + json_string(package_text) + "}";
}

// The import stamp of every import row id written as "S".
std::string with_stamps_as_s(const std::string& text) {
  static const std::regex kStamp("-import-\\d+-");
  return std::regex_replace(text, kStamp, "-import-S-");
}

std::vector<std::string> with_stamps_as_s(std::vector<std::string> lines) {
  for (std::string& line : lines) line = with_stamps_as_s(line);
  return lines;
}

// The distinct stamps of the import row ids in `text`.
std::set<std::string> stamps_in(const std::string& text) {
  static const std::regex kStamp("-import-(\\d+)-");
  std::set<std::string> stamps;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kStamp);
       it != std::sregex_iterator(); ++it) {
    stamps.insert((*it)[1].str());
  }
  return stamps;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

class WorkSessionImport : public testing::WorkSessionInvokeTest {
 protected:
  InvokeAnswer import_package(const std::string& text) {
    return invoke("work_session_import", import_args(text));
  }
};

TEST_F(WorkSessionImport, AnExportedWorkSessionComesBackUnderNewIdsBesideTheOriginal) {
  run_sql(
      "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, "
      "uptime, status, device_group) VALUES "
      "('d1', 'r1', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g'), "
      "('d2', 'r2', '10.0.0.2', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g')");
  const std::string ws = R"("workSessionId":"ws-inc-42")";
  const std::vector<InvokeAnswer> built = invoke({
      {"work_session_create",
       R"({"request":{"sessionType":"troubleshooting","reference":"INC-42","customer":"Acme",)"
       R"("circuitService":"C-9","product":"IP","objective":"Fix","engineer":"Eve"}})"},
      {"work_session_link_device", "{" + ws + R"(,"deviceId":"d1","terminalSessionId":"term-a"})"},
      {"work_session_link_device", "{" + ws + R"(,"deviceId":"d2"})"},
      {"troubleshooting_context_save",
       R"({"request":{)" + ws +
           R"(,"ticket":"T-1","problem":"loss","impact":"one site",)"
           R"("nextStep":"swap","investigationStatus":"investigating"}})"},
      {"session_history_save",
       R"({"session":{"id":"rec-1",)" + ws +
           R"(,"deviceId":"d1","hostname":"r1",)"
           R"("managementIp":"10.0.0.1","vendor":"v","role":"pe","location":"Lab",)"
           R"("startedAt":"2099-01-01T00:00:00.000Z","status":"connected","commands":[)"
           R"({)" +
           ws +
           R"(,"command":"show clock","timestamp":"2099-01-01T00:00:01.000Z",)"
           R"("output":"12:00","outputBytes":5,"outputTruncated":false},)"
           R"({)" +
           ws +
           R"(,"command":"show users","timestamp":"2099-01-01T00:00:02.000Z",)"
           R"("output":"","outputBytes":0,"outputTruncated":false}]}})"},
      {"operational_timeline_record",
       R"({"event":{)" + ws +
           R"(,"eventType":"command_executed","summary":"clock read",)"
           R"("terminalSessionId":"term-a","sessionHistoryId":"rec-1","command":"show clock"}})"},
      {"operational_evidence_record",
       R"({"evidence":{)" + ws +
           R"(,"outputExcerpt":"12:00","terminalSessionId":"term-a",)"
           R"("sessionHistoryId":"rec-1"}})"},
      {"work_session_export", "{" + ws + "}"},
  });
  for (const InvokeAnswer& answer : built) ASSERT_TRUE(answer.ok) << answer;
  Result<JsonValue> exported = parse_json_value(built.back().text);
  ASSERT_TRUE(exported.ok() && exported->is_string()) << built.back();
  const std::string package = exported->as_string();

  const auto before = std::chrono::system_clock::now();
  const std::string imported = raw_answer("work_session_import", import_args(package));
  const auto after = std::chrono::system_clock::now();

  // One stamp for every row of the import, read from the clock during the command.
  const std::string stored_ids = joined(rows(
      "SELECT terminal_session_id FROM work_session_links WHERE work_session_id = 'ws-inc-42-2' "
      "UNION ALL SELECT id FROM session_history_sessions WHERE id LIKE 'history-import-%' "
      "UNION ALL SELECT id || terminal_session_id || session_history_id "
      "FROM operational_timeline_events WHERE work_session_id = 'ws-inc-42-2' "
      "UNION ALL SELECT id || terminal_session_id || session_history_id "
      "FROM operational_evidence WHERE work_session_id = 'ws-inc-42-2'"));
  const std::set<std::string> stamps = stamps_in(imported + stored_ids);
  ASSERT_EQ(stamps.size(), 1u) << imported << stored_ids;
  const auto ns = [](std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  };
  EXPECT_GE(std::stoll(*stamps.begin()), ns(before));
  EXPECT_LE(std::stoll(*stamps.begin()), ns(after));

  // The original is still Active, so the copy is Paused (its pausedAt as exported: none);
  // each link has a new terminal id; the copy starts local. The original ran a second or
  // so before its export.
  static const std::regex kFewSeconds("\"activeDurationSeconds\":[0-2],");
  EXPECT_EQ(std::regex_replace(with_stamps_as_s(with_times_as_now(imported)), kFewSeconds,
                               "\"activeDurationSeconds\":FEW,"),
            R"({"workSession":{"id":"ws-inc-42-2","sessionType":"Troubleshooting",)"
            R"("reference":"INC-42","customer":"Acme","circuitService":"C-9","product":"IP",)"
            R"("objective":"Fix","engineer":"Eve","status":"Paused","startedAt":"NOW",)"
            R"("pausedAt":null,"endedAt":null,"activeDurationSeconds":FEW,"createdAt":"NOW",)"
            R"("updatedAt":"NOW","archivedAt":null,"backendWorkSessionId":null,)"
            R"("syncEnabled":false,"cloudSyncStatus":"local","lastSyncedAt":null,)"
            R"("cloudWorkspaceId":null,"cloudWorkspaceName":null,"lastCloudTraceRecordId":null,)"
            R"("lastCloudTraceId":null,"lastCloudTraceSha256":null,"lastCloudTraceRevision":null,)"
            R"("lastCloudTraceEmittedAt":null,"linkedDevices":[)"
            R"({"deviceId":"d1","hostname":"r1","managementIp":"10.0.0.1",)"
            R"("terminalSessionId":"wst-import-S-1","linkedAt":"NOW"},)"
            R"({"deviceId":"d2","hostname":"r2","managementIp":"10.0.0.2",)"
            R"("terminalSessionId":"wst-import-S-2","linkedAt":"NOW"}]},)"
            R"("counts":{"linkedDevices":2,"timelineEvents":1,"evidence":1,"sessionHistory":1,)"
            R"("commands":2}})");

  // The recording and its commands re-pointed at the copy; the event and the evidence name
  // the copy's terminal and recording.
  EXPECT_EQ(
      with_stamps_as_s(rows(
          "SELECT s.id, s.work_session_id, c.command_index, c.work_session_id, c.command, "
          "c.parser_version FROM session_history_sessions s JOIN session_history_commands c "
          "ON c.session_id = s.id WHERE s.id LIKE 'history-import-%' ORDER BY c.command_index")),
      (std::vector<std::string>{
          "history-import-S-1|ws-inc-42-2|0|ws-inc-42-2|show clock|legacy-session-history",
          "history-import-S-1|ws-inc-42-2|1|ws-inc-42-2|show users|legacy-session-history"}));
  EXPECT_EQ(with_stamps_as_s(
                rows("SELECT id, terminal_session_id, session_history_id, command FROM "
                     "operational_timeline_events WHERE work_session_id = 'ws-inc-42-2' UNION ALL "
                     "SELECT id, terminal_session_id, session_history_id, output_excerpt FROM "
                     "operational_evidence WHERE work_session_id = 'ws-inc-42-2'")),
            (std::vector<std::string>{"tl-import-S-1|wst-import-S-1|history-import-S-1|show clock",
                                      "ev-import-S-1|wst-import-S-1|history-import-S-1|12:00"}));
  EXPECT_EQ(rows("SELECT ticket, investigation_status FROM troubleshooting_contexts "
                 "WHERE work_session_id = 'ws-inc-42-2'"),
            std::vector<std::string>{"T-1|Investigating"});
  // The original's rows are as they were.
  EXPECT_EQ(rows("SELECT id, status FROM work_sessions WHERE id = 'ws-inc-42'"),
            std::vector<std::string>{"ws-inc-42|Active"});
  EXPECT_EQ(rows("SELECT work_session_id FROM session_history_sessions WHERE id = 'rec-1'"),
            std::vector<std::string>{"ws-inc-42"});

  // A second import takes the next suffix and a stamp of its own.
  const std::string again = raw_answer("work_session_import", import_args(package));
  EXPECT_EQ(again.rfind(R"({"workSession":{"id":"ws-inc-42-3",)", 0), 0u) << again;
  const std::set<std::string> second_stamps = stamps_in(again);
  ASSERT_EQ(second_stamps.size(), 1u) << again;
  EXPECT_NE(*second_stamps.begin(), *stamps.begin());
  EXPECT_EQ(rows("SELECT COUNT(*) FROM session_history_sessions"), std::vector<std::string>{"3"});
}

struct PackageCase {
  const char* name = "";
  std::vector<std::pair<std::string, std::string>> edits = {};  // applied to the core export
  std::string error = "";      // the refusal, or empty when the import succeeds
  std::string setup_sql = "";  // run before the import, when not empty
  std::string probe_sql = "";  // read after the import (with the stamps written as "S")
  std::vector<std::string> probe_rows = {};
};

void PrintTo(const PackageCase& c, std::ostream* out) { *out << c.name; }

class ImportedPackage : public WorkSessionImport,
                        public ::testing::WithParamInterface<PackageCase> {};

TEST_P(ImportedPackage, IsStoredOrRefusedAsExpected) {
  const PackageCase& c = GetParam();
  if (!c.setup_sql.empty()) run_sql(c.setup_sql);
  const std::string before = rows(kImportedRowCounts).front();
  const InvokeAnswer answer = import_package(edited(core_export_text(), c.edits));
  if (!c.error.empty()) {
    EXPECT_EQ(answer, failed(c.error));
    EXPECT_EQ(rows(kImportedRowCounts).front(), before) << "a refused import wrote rows";
    return;
  }
  ASSERT_TRUE(answer.ok) << answer;
  EXPECT_EQ(with_stamps_as_s(rows(c.probe_sql)), c.probe_rows);
}

const char kStatusProbe[] = "SELECT id, status, paused_at FROM work_sessions ORDER BY id";
const char kLinkProbe[] =
    "SELECT device_id, terminal_session_id FROM work_session_links "
    "WHERE work_session_id = 'ws-inc-7' ORDER BY rowid";
const char kEvidenceProbe[] = "SELECT id, output_excerpt FROM operational_evidence ORDER BY id";
const char kEventLinkProbe[] =
    "SELECT summary, terminal_session_id, session_history_id FROM operational_timeline_events "
    "ORDER BY id";
const char kRecordingProbe[] =
    "SELECT s.id, s.work_session_id, c.command_index, c.work_session_id, c.command, "
    "c.submitted_command, c.normalized_command, c.parser_version "
    "FROM session_history_sessions s JOIN session_history_commands c ON c.session_id = s.id "
    "ORDER BY s.id, c.command_index";

// A provisioning form for the core export, whose own id the import ignores.
const char kProvisioningForm[] =
    R"("provisioningContext": {"workSessionId":"ws-core","customer":" Acme ",)"
    R"("circuitIdentifier":"C-1","orderReference":"O-1","product":"IP","bandwidth":"1G",)"
    R"("endpoints":"A-B","nextStep":"test","provisioningStatus":" in PROGRESS ","updatedAt":""})";

// Links in the core export's list before its own dev-1 (terminal wst-1), each with a device
// of its own: `terminal` is a JSON value.
std::string link(const std::string& device, const std::string& terminal) {
  return R"({"deviceId":")" + device +
         R"(","hostname":"h","managementIp":"i",)"
         R"("terminalSessionId":)" +
         terminal + R"(,"linkedAt":"2026-03-04 01:06:00"},)";
}

const char kCoreEventLinks[] =
    R"("terminalSessionId": "wst-1",
      "sessionHistoryId": "history-1",
      "command": "show bgp summary",)";
const char kCoreClockCommand[] = R"("command": "show clock",
          "rawInput": "",
          "submittedCommand": "show clock",
          "normalizedCommand": "show clock",
          "normalizationConfidence": null,
          "parserVersion": "",)";

INSTANTIATE_TEST_SUITE_P(
    Variants, ImportedPackage,
    ::testing::Values(
        // The refusals, each in a package that also holds the fault checked next.
        PackageCase{
            .name = "TextAfterTheDocument",
            .edits = {{"\n  ]\n}", "\n  ]\n} {}"},
                      {"\"schemaVersion\": 1", "\"schemaVersion\": 2"}},
            .error = "Invalid Work Session export JSON: trailing characters at line 227 column 3"},
        PackageCase{
            .name = "NoSessionHistory",
            .edits = {{"\"sessionHistory\": [", "\"recordings\": ["}},
            .error = "Invalid Work Session export JSON: missing field `sessionHistory` at line 227 "
                     "column 1"},
        PackageCase{.name = "SchemaVersionTwo",
                    .edits = {{"\"schemaVersion\": 1", "\"schemaVersion\": 2"},
                              {"\"Troubleshooting\"", "\"Incident\""}},
                    .error = "Unsupported Work Session export schema version."},
        PackageCase{
            .name = "UnknownType",
            .edits = {{"\"Troubleshooting\"", "\"Incident\""}, {kCoreStatus, "\"status\": \"x\","}},
            .error = "Unsupported Work Session type."},
        PackageCase{.name = "UnknownStatus",
                    .edits = {{kCoreStatus, "\"status\": \"Closed\","},
                              {"\"reference\": \"INC-7\"", "\"reference\": \" \""}},
                    .error = "Unsupported Work Session status."},
        PackageCase{.name = "BlankReference",
                    .edits = {{"\"reference\": \"INC-7\"", "\"reference\": \"\\u3000\\t\""}},
                    .error = "Imported Work Session reference is required."},
        PackageCase{.name = "NegativeActiveDuration",
                    .edits = {{"\"activeDurationSeconds\": 9000", "\"activeDurationSeconds\": -1"}},
                    .error = "Imported Work Session active duration must be between 0 and "
                             "9223371572585715008 seconds."},
        PackageCase{.name = "ActiveDurationARunningSpanCouldOverflow",
                    .edits = {{"\"activeDurationSeconds\": 9000",
                               "\"activeDurationSeconds\": 9223371572585715009"}},
                    .error = "Imported Work Session active duration must be between 0 and "
                             "9223371572585715008 seconds."},
        // Refusals inside the transaction roll back the Work Session row already written.
        PackageCase{
            .name = "UnknownInvestigationStatus",
            .edits = {{"\"investigationStatus\": \"Open\"", "\"investigationStatus\": \"Closed\""}},
            .error = "Unsupported troubleshooting status."},
        PackageCase{.name = "UnknownProvisioningStatus",
                    .edits = {{"\"provisioningContext\": null", kProvisioningForm},
                              {"in PROGRESS", "Done"}},
                    .error = "Unsupported provisioning status."},
        // Both forms under the new id, texts trimmed and statuses in their stored forms.
        PackageCase{.name = "BothForms",
                    .edits = {{"\"provisioningContext\": null", kProvisioningForm},
                              {"\"investigationStatus\": \"Open\"",
                               "\"investigationStatus\": \" MITIGATED\""}},
                    .probe_sql = "SELECT t.work_session_id, t.investigation_status, "
                                 "p.work_session_id, p.customer, p.provisioning_status "
                                 "FROM troubleshooting_contexts t, provisioning_contexts p",
                    .probe_rows = {"ws-inc-7|Mitigated|ws-inc-7|Acme|In progress"}},
        // Investigation is imported though it cannot be created; legacy status texts too.
        PackageCase{.name = "InvestigationCancelled",
                    .edits = {{"\"Troubleshooting\"", "\" investigation \""},
                              {kCoreStatus, "\"status\": \"Cancelled\","}},
                    .probe_sql = "SELECT session_type, status FROM work_sessions",
                    .probe_rows = {"Investigation|Archived"}},
        PackageCase{
            .name = "ActiveWhileAnotherIsActive",
            .edits = {{kCoreStatus, "\"status\": \" OPEN \","},
                      {"\"pausedAt\": null", "\"pausedAt\": \"2026-03-04 02:00:00\""}},
            .setup_sql = "INSERT INTO work_sessions (id, session_type, reference, status) VALUES "
                         "('ws-live', 'Audit', 'LIVE', 'Active')",
            .probe_sql = kStatusProbe,
            .probe_rows = {"ws-inc-7|Paused|2026-03-04 02:00:00", "ws-live|Active|NULL"}},
        PackageCase{
            .name = "ActiveWhileNoneIsActive",
            .edits = {{kCoreStatus, "\"status\": \"active\","}},
            .setup_sql = "INSERT INTO work_sessions (id, session_type, reference, status) VALUES "
                         "('ws-old', 'Audit', 'OLD', 'Paused')",
            .probe_sql = kStatusProbe,
            .probe_rows = {"ws-inc-7|Active|NULL", "ws-old|Paused|NULL"}},
        // Positions 1 to 6; links that shared a terminal id, the empty one included, share
        // the later link's.
        PackageCase{.name = "LinksShareTheLaterTerminalId",
                    .edits = {{"\"linkedDevices\": [",
                               "\"linkedDevices\": [" + link("a", "null") + link("b", "\"t-x\"") +
                                   link("c", "\"\"") + link("d", "\"t-x\"") + link("e", "\"\"")}},
                    .probe_sql = kLinkProbe,
                    .probe_rows = {"a|wst-import-S-1", "b|wst-import-S-4", "c|wst-import-S-5",
                                   "d|wst-import-S-4", "e|wst-import-S-5", "dev-1|wst-import-S-6"}},
        // A blank excerpt is skipped but keeps its place; excerpts are stored as given.
        PackageCase{
            .name = "BlankEvidenceKeepsItsPosition",
            .edits = {{"\"evidence\": [",
                       R"("evidence": [{"id":"e0","workSessionId":"ws-core","outputExcerpt":" \n",)"
                       R"("capturedAt":"t"},{"id":"e1","workSessionId":"ws-core",)"
                       R"("outputExcerpt":"  kept  ","capturedAt":"t"},)"}},
            .probe_sql = kEvidenceProbe,
            .probe_rows = {"ev-import-S-2|  kept  ", "ev-import-S-3|Line 1\nLine 2 – done"}},
        // Ids are trimmed before the lookup; an unknown terminal id is kept, an unknown
        // recording dropped.
        PackageCase{
            .name = "EventsNamingUnknownOrPaddedIds",
            .edits = {{kCoreEventLinks,
                       R"("terminalSessionId": " wst-1 ",
      "sessionHistoryId": "history-9",
      "command": "show bgp summary",)"},
                      {"\"terminalSessionId\": null,\n      \"sessionHistoryId\": null,",
                       "\"terminalSessionId\": \"elsewhere\",\n"
                       "      \"sessionHistoryId\": \"\\thistory-2\","}},
            .probe_sql = kEventLinkProbe,
            .probe_rows = {"Checked optics|elsewhere|history-import-S-1",
                           "Asked for a port|NULL|NULL", "BGP neighbour idle|wst-import-S-1|NULL"}},
        // history-1 names ws-core padded with blanks; history-2 belongs to ws-other, which
        // is not here, though one of its commands belongs to ws-core. A command lacking the
        // newer fields takes the legacy defaults; a blank one keeps its place.
        PackageCase{.name = "RecordingsAndLegacyCommands",
                    .edits = {{"\"id\": \"history-1\",\n      \"workSessionId\": \"ws-core\"",
                               "\"id\": \"history-1\",\n      \"workSessionId\": \" ws-core\\t\""},
                              {kCoreClockCommand,
                               R"("command": " show clock ",
          "rawInput": "",
          "submittedCommand": " ",
          "normalizedCommand": "",
          "normalizationConfidence": null,
          "parserVersion": "",)"},
                              {"\"command\": \"show bgp summary\",\n          \"rawInput\"",
                               "\"command\": \"\\u00a0\",\n          \"rawInput\""}},
                    .probe_sql = kRecordingProbe,
                    .probe_rows =
                        {"history-import-S-1|NULL|0|ws-inc-7|ping 10.0.0.9|ping 10.0.0.9|"
                         "ping 10.0.0.9|legacy-session-history",
                         "history-import-S-2|ws-inc-7|1|ws-inc-7|show clock|show clock|show clock|"
                         "legacy-session-history"}}),
    [](const ::testing::TestParamInfo<PackageCase>& info) { return info.param.name; });

TEST_F(WorkSessionImport, AnImportedActiveWorkSessionCountsItsTimeOnceFromTheImport) {
  // Active since early 2025 with 5000 s counted up to the export.
  const std::string package =
      edited(core_export_text(),
             {{kCoreStatus, "\"status\": \"Active\","},
              {"\"startedAt\": \"2026-03-04 01:00:00\"", "\"startedAt\": \"2025-01-01 00:00:00\""},
              {"\"endedAt\": \"2026-03-04 04:30:00\"", "\"endedAt\": null"},
              {"\"activeDurationSeconds\": 9000", "\"activeDurationSeconds\": 5000"}});
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(import_package(package).ok);
  // The next command opens the database again, which fills any empty span start.
  const InvokeAnswer read = invoke("work_session_get", R"({"workSessionId":"ws-inc-7"})");
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - before)
          .count();
  ASSERT_TRUE(read.ok) << read;
  const Result<JsonValue> session = parse_json_value(read.text);
  ASSERT_TRUE(session.ok()) << read;
  const std::uint64_t active = session->as_object().find("activeDurationSeconds")->as_unsigned();
  EXPECT_GE(active, 5000u);
  EXPECT_LE(active, 5000u + static_cast<std::uint64_t>(elapsed) + 1);
  EXPECT_EQ(rows("SELECT status FROM work_sessions"), std::vector<std::string>{"Active"});
}

// The largest duration an import takes still lists with the longest span SQLite can count
// running on it; the lists used to fail on a sum that had turned into a REAL.
TEST_F(WorkSessionImport, TheLongestImportedDurationStillListsWithASpanRunning) {
  ASSERT_TRUE(import_package(edited(core_export_text(),
                                    {{kCoreStatus, "\"status\": \"Active\","},
                                     {"\"activeDurationSeconds\": 9000",
                                      "\"activeDurationSeconds\": 9223371572585715008"}}))
                  .ok);
  run_sql("UPDATE work_sessions SET active_started_at = '-4713-11-24 12:00:00'");
  const auto now = [&] { return std::stoll(rows("SELECT strftime('%s', 'now')").at(0)); };
  const std::int64_t before = now();
  const InvokeAnswer list = invoke("work_session_list", "{}");
  const std::int64_t after = now();
  ASSERT_TRUE(list.ok) << list;
  std::smatch duration;
  const std::regex kDuration("\"activeDurationSeconds\":(\\d+)");
  ASSERT_TRUE(std::regex_search(list.text, duration, kDuration)) << list;
  const std::int64_t span = std::stoll(duration[1].str()) - 9223371572585715008;
  EXPECT_GE(span, before + 210866760000);
  EXPECT_LE(span, after + 210866760000);
}

TEST_F(WorkSessionImport, AFailureHalfWayLeavesNoRowOfTheImport) {
  const std::string empty = rows(kImportedRowCounts).front();
  // The last event is refused after the Work Session, its link, form and recordings are in.
  EXPECT_EQ(import_package(edited(core_export_text(), {{"\"command_executed\"", "\"bogus\""}})),
            failed("Unsupported timeline event type."));
  EXPECT_EQ(rows(kImportedRowCounts).front(), empty);

  // The database refuses the evidence, the last row an import writes.
  run_sql(
      "CREATE TRIGGER refuse_evidence BEFORE INSERT ON operational_evidence "
      "BEGIN SELECT RAISE(ABORT, 'evidence refused'); END");
  EXPECT_EQ(import_package(core_export_text()),
            failed("Inventory database error: evidence refused"));
  EXPECT_EQ(rows(kImportedRowCounts).front(), empty);

  // Two recordings under one old id are given one new id: the second insert is refused.
  run_sql("DROP TRIGGER refuse_evidence");
  EXPECT_EQ(import_package(
                edited(core_export_text(), {{"\"id\": \"history-2\"", "\"id\": \"history-1\""}})),
            failed("Inventory database error: UNIQUE constraint failed: "
                   "session_history_sessions.id"));
  EXPECT_EQ(rows(kImportedRowCounts).front(), empty);
  EXPECT_TRUE(import_package(core_export_text()).ok);
}

}  // namespace
}  // namespace halvion
