// The export file and the summary of a Work Session through the real program over a real
// database file, on a small seed with something in every part.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"
#include "records/work_session_export.h"
#include "store/inventory_database.h"
#include "worksessions/work_session_export_package.h"
#include "worksessions/testing/export_seed.h"
#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using testing::kExportSeedSql;

// Adds to the shared fixture a way to compare a whole export as text although one of its values,
// the time of export, differs from run to run.
class WorkSessionExport : public testing::WorkSessionInvokeTest {
 protected:
  // The exported text, decoded from the JSON string the program answers, with its exportedAt
  // (checked for form) written as "EXPORTED-AT".
  std::string exported_text(const std::string& id) {
    // The id is pasted into the request without escaping, so callers must pass one without quotes
    // or backslashes.
    const std::string raw = raw_answer("work_session_export", R"({"workSessionId":")" + id + "\"}");
    Result<JsonValue> answer = parse_json_value(raw);
    if (!answer.ok() || !answer->is_string()) {
      ADD_FAILURE() << "not a JSON string: " << raw;
      return "";
    }
    // The line feed and the two blanks tie the pattern to a key at the package's top level; a
    // deeper key is indented further and would not match.
    static const std::regex kExportedAt(
        R"re(\n  "exportedAt": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z",\n)re");
    const std::string& text = answer->as_string();
    // A time of the wrong form fails here but does not stop the helper: nothing is then replaced,
    // and the text comes back with its real time in it.
    EXPECT_TRUE(std::regex_search(text, kExportedAt)) << text;
    return std::regex_replace(text, kExportedAt, "\n  \"exportedAt\": \"EXPORTED-AT\",\n");
  }
};

// The answer is written a recording at a time, quoted as it goes: it is the package read whole,
// written and quoted, byte for byte, for texts that need escaping in both (line ends, quotes,
// backslashes, escape and other control characters, non-ASCII) over several recordings, one of
// them another Work Session's with a command captured for this one.
TEST_F(WorkSessionExport, TheAnswerIsThePackageReadWholeWrittenAndQuoted) {
  run_sql(kExportSeedSql);
  // Three recordings, rec-x1 to rec-x3, are added with 300 commands numbered 0 to 299. The index
  // modulo 3 picks the recording, so each gets 100 of them, with indexes that step by three:
  // rec-x1 has 0, 3, 6 and so on.
  run_sql("INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
          "management_ip, vendor, role, location, started_at, status, raw_terminal_stream) "
          "SELECT 'rec-x' || i, 'ws-core', 'r' || i, 'r' || i, '10.0.0.' || i, 'V', 'core', "
          "'Lab', '2024-05-0' || i || 'T10:00:00.000Z', 'closed', "
          "'a' || char(27) || '[1m\"q\" \\ ' || char(13, 10, 1) || 'Zürich ' || i "
          "FROM (SELECT 1 AS i UNION ALL SELECT 2 UNION ALL SELECT 3);"
          "INSERT INTO session_history_commands (session_id, command_index, work_session_id, "
          "command, raw_terminal_output, timestamp, output) "
          "SELECT 'rec-x' || (n % 3 + 1), n, 'ws-core', 'show \"run\" ' || n, "
          "'out' || char(27) || '[0m' || char(10) || n, '2024-05-01T10:00:01.000Z', "
          "'line' || char(9) || n || char(10) || '\\end' FROM (WITH RECURSIVE c(n) AS "
          "(SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < 299) SELECT n FROM c)");
  const std::string answer = raw_answer("work_session_export", R"({"workSessionId":"ws-core"})");
  // The expected text comes from a second connection to the same database file, through the
  // builder that reads every recording at once instead of one at a time.
  auto connection = open_inventory_database(dir());
  ASSERT_TRUE(connection.ok()) << connection.error();
  auto package = work_session_build_export_package(*connection, "ws-core");
  ASSERT_TRUE(package.ok()) << package.error();
  // The seed accounts for two recordings and the insert above for three. Without this check the
  // comparison could pass on fewer recordings than the test means to cover.
  ASSERT_EQ(package->session_history.size(), 5u);
  Result<JsonValue> decoded = parse_json_value(answer);
  ASSERT_TRUE(decoded.ok() && decoded->is_string()) << answer.substr(0, 200);
  // The exported text is parsed only to take its time of export. The comparison below still uses
  // the raw answer, so the parsing cannot hide a difference in layout or escaping.
  auto exported = parse_work_session_export_package_json(decoded->as_string());
  ASSERT_TRUE(exported.ok()) << exported.error();
  package->exported_at = exported->exported_at;  // the clock, read by each
  std::string expected;
  append_json_string(expected, serialize_work_session_export_package_pretty(*package));
  EXPECT_EQ(answer, expected);
}

using WorkSessionSummary = testing::WorkSessionInvokeTest;

// Reads a whole test file. A missing file is reported by name and gives an empty text, so the
// caller's comparison fails as well.
std::string testdata(const std::string& name) {
  // Binary mode keeps the line ends as they are in the file, which a comparison byte for byte
  // needs on Windows.
  std::ifstream file(std::string(HALVION_WORKSESSIONS_TESTDATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The expected text is a fixed file, not the output of the program's own serializer. A change to
// key names, order or indentation therefore shows here, while the test above, which uses that
// serializer for its expected side, could follow the change unnoticed. A line feed at the end of
// the file would also make this fail.
TEST_F(WorkSessionExport, TheSeedExportsAsTheFileWrittenByHand) {
  run_sql(kExportSeedSql);
  // Open links only, oldest first; the stored form and no blank provisioning form; events and
  // evidence of this Work Session only, latest instant first whichever time form; the other
  // Work Session's recording with only the command captured for this one.
  EXPECT_EQ(exported_text("ws-core"), testdata("export_core.json"));
}

TEST_F(WorkSessionExport, AnEmptyWorkSessionHasNullFormsAndEmptyLists) {
  // Only eight columns are given, so the other session values in the expected text show what a row
  // with nothing more in it exports as. The times use the stored form with a blank between date
  // and time, and must come out unchanged.
  run_sql(
      "INSERT INTO work_sessions (id, session_type, reference, status, started_at, created_at, "
      "updated_at, archived_at) VALUES ('ws-empty', 'Provisioning', 'ORD-1', 'Archived', "
      "'2026-03-04 01:00:00', '2026-03-04 01:00:00', '2026-03-04 02:00:00', "
      "'2026-03-04 02:00:00')");
  // Absent values keep their keys: a missing context is written as null and an empty list as [] on
  // the same line. A reader of the export can thus count on every key shown here being present.
  EXPECT_EQ(exported_text("ws-empty"),
            "{\n"
            "  \"schemaVersion\": 1,\n"
            "  \"exportedAt\": \"EXPORTED-AT\",\n"
            "  \"workSession\": {\n"
            "    \"id\": \"ws-empty\",\n"
            "    \"sessionType\": \"Provisioning\",\n"
            "    \"reference\": \"ORD-1\",\n"
            "    \"customer\": \"\",\n"
            "    \"circuitService\": \"\",\n"
            "    \"product\": \"\",\n"
            "    \"objective\": \"\",\n"
            "    \"engineer\": \"\",\n"
            "    \"status\": \"Archived\",\n"
            "    \"startedAt\": \"2026-03-04 01:00:00\",\n"
            "    \"pausedAt\": null,\n"
            "    \"endedAt\": null,\n"
            "    \"activeDurationSeconds\": 0,\n"
            "    \"createdAt\": \"2026-03-04 01:00:00\",\n"
            "    \"updatedAt\": \"2026-03-04 02:00:00\",\n"
            "    \"archivedAt\": \"2026-03-04 02:00:00\",\n"
            "    \"backendWorkSessionId\": null,\n"
            "    \"syncEnabled\": false,\n"
            "    \"cloudSyncStatus\": \"local\",\n"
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
}

// A leading blank, a trailing blank, a change of letter case and an unknown id must all fail
// alike, since the lookup neither trims nor folds the id.
TEST_F(WorkSessionExport, TheIdIsLookedUpAsGivenAndNothingIsWritten) {
  run_sql(kExportSeedSql);
  // The row count and the latest updated_at are compared again at the end. Together they show an
  // added or removed row, or a session stamped with a later time; other tables are not looked at.
  const std::string before = rows("SELECT count(*), max(updated_at) FROM work_sessions")[0];
  for (const char* id : {" ws-core", "ws-core ", "WS-CORE", "ghost"}) {
    EXPECT_EQ(invoke("work_session_export", R"({"workSessionId":")" + std::string(id) + "\"}"),
              failed("Work Session not found."))
        << id;
  }
  // Without the key the request fails while its arguments are read, so the message is about the
  // argument and not about a Work Session.
  EXPECT_EQ(invoke("work_session_export", "{}"),
            failed("invalid args `workSessionId` for command `work_session_export`: command "
                   "work_session_export missing required key workSessionId"));
  EXPECT_EQ(rows("SELECT count(*), max(updated_at) FROM work_sessions")[0], before);
}

TEST_F(WorkSessionExport, AnActiveWorkSessionExportsItsRunningTime) {
  // The session has 50 stored seconds and has been running for 100 more, so the export must show
  // at least 150. The upper bound of 160 leaves ten seconds for a slow run.
  insert_work_session("ws-live", "Active", ", active_duration_seconds, active_started_at",
                      ", 50, datetime('now', '-100 seconds')");
  static const std::regex kActive(R"re("activeDurationSeconds": (\d+),)re");
  std::smatch seconds;
  const std::string text = exported_text("ws-live");
  ASSERT_TRUE(std::regex_search(text, seconds, kActive)) << text;
  EXPECT_GE(std::stoll(seconds[1]), 150);
  EXPECT_LE(std::stoll(seconds[1]), 160);
}

// The whole answer is compared, so key order counts too. The duration of 12600 is the time from
// 01:00:00 to 04:30:00, three and a half hours; the active time of 9000 is a separate figure and
// is not derived from those two times.
TEST_F(WorkSessionSummary, TheSeedCountsEveryFigure) {
  run_sql(kExportSeedSql);
  // Devices: dev-1 (link and recording once) and 10.0.0.2 (the blank device id of history-2);
  // recordings: its own and the other one holding its ping; commands: two and the ping.
  EXPECT_EQ(raw_answer("work_session_summary", R"({"workSessionId":"ws-core"})"),
            R"({"workSessionId":"ws-core","durationSeconds":12600,"activeDurationSeconds":9000,)"
            R"("devicesInvolved":2,"terminalSessions":2,"commands":3,)"
            R"("provisioningActivityCount":1,"troubleshootingActivityCount":1,"warnings":1,)"
            R"("errors":1,"timelineEvents":3,"evidence":1,"startedAt":"2026-03-04 01:00:00",)"
            R"("endedAt":"2026-03-04 04:30:00"})");
}

TEST_F(WorkSessionSummary, TheDurationRunsToTheEndElseTheArchivingElseNow) {
  // The three times are SQL expressions pasted into the insert, so a literal carries its own
  // quotes, and NULL or a datetime call can stand in the same place.
  struct Case {
    const char* status;
    const char* started_at;
    const char* ended_at;
    const char* archived_at;
    const char* duration;  // a regular expression
  };
  // In order: an end one hour before the start gives -3600, raised to 0; with no end, the
  // archiving 90 seconds after the start counts, although it is written in the other time form; an
  // end after 10 seconds wins over a much later archiving; with neither, the time runs to now, and
  // 3600 to 3609 is accepted to allow for a slow run.
  const Case cases[] = {
      {"Completed", "'2026-03-04 02:00:00'", "'2026-03-04 01:00:00'", "NULL", "0"},
      {"Archived", "'2026-03-04 01:00:00'", "NULL", "'2026-03-04T01:01:30.000Z'", "90"},
      {"Archived", "'2026-03-04 01:00:00'", "'2026-03-04 01:00:10'", "'2026-03-04 09:00:00'",
       "10"},
      {"Paused", "datetime('now', '-3600 seconds')", "NULL", "NULL", "360[0-9]"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "ws-" + std::to_string(++n);
    insert_work_session(id, c.status, ", started_at, ended_at, archived_at",
                        std::string(", ") + c.started_at + ", " + c.ended_at + ", " +
                            c.archived_at);
    const std::string summary =
        raw_answer("work_session_summary", R"({"workSessionId":")" + id + "\"}");
    // The comma after the number keeps a longer one from matching, such as 900 where 90 is
    // expected. The quote before the key keeps activeDurationSeconds out.
    EXPECT_TRUE(std::regex_search(
        summary, std::regex(std::string(R"("durationSeconds":)") + c.duration + ",")))
        << id << ": " << summary;
    // With nothing recorded every count is zero.
    EXPECT_NE(summary.find(R"("devicesInvolved":0,"terminalSessions":0,"commands":0,)"
                           R"("provisioningActivityCount":0,"troubleshootingActivityCount":0,)"
                           R"("warnings":0,"errors":0,"timelineEvents":0,"evidence":0,)"),
              std::string::npos)
        << summary;
  }
}

TEST_F(WorkSessionSummary, DeviceKeysAreTheDeviceIdElseTheAddressAsStored) {
  insert_work_session("ws", "Paused");
  // h1 repeats dev-1 under another address, which is ignored because the id is not blank. h2
  // differs from it in letter case and is a new key. h3 falls back to the address the second link
  // already gave, and h4 has the same address with a blank in front, which makes it a key of its
  // own.
  run_sql(
      "INSERT INTO work_session_links (work_session_id, device_id, hostname, management_ip, "
      "terminal_session_id) VALUES "
      "('ws', 'dev-1', 'a', '10.0.0.1', 't1'), "   // dev-1
      "('ws', ' ', 'b', '10.0.0.2', 't2'), "       // 10.0.0.2
      "('ws', '', 'c', '  ', 't3');"               // no key
      "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
      "management_ip, vendor, role, location, started_at, status) VALUES "
      "('h1', 'ws', 'dev-1', 'a', '10.0.0.9', 'v', 'r', 'l', '2026-03-04 01:00:00', 'closed'), "
      "('h2', 'ws', 'Dev-1', 'a', '', 'v', 'r', 'l', '2026-03-04 01:01:00', 'closed'), "
      "('h3', 'ws', '', 'b', '10.0.0.2', 'v', 'r', 'l', '2026-03-04 01:02:00', 'closed'), "
      "('h4', 'ws', '', 'b', ' 10.0.0.2', 'v', 'r', 'l', '2026-03-04 01:03:00', 'closed')");
  // dev-1, 10.0.0.2, Dev-1 and " 10.0.0.2": four devices; recordings without commands count.
  const std::string summary = raw_answer("work_session_summary", R"({"workSessionId":"ws"})");
  EXPECT_NE(summary.find(R"("devicesInvolved":4,"terminalSessions":4,"commands":0,)"),
            std::string::npos)
      << summary;
}

// Covers two failures at different stages: an id that matches no row fails when the session is
// loaded, while an unreadable start passes the load and fails only when the duration is read.
TEST_F(WorkSessionSummary, FailuresAreNotFoundAndTheUnreadableStart) {
  insert_work_session("ws-odd", "Paused", ", started_at", ", 'not a time'");
  EXPECT_EQ(invoke("work_session_summary", R"({"workSessionId":" ws-odd"})"),
            failed("Work Session not found."));
  const InvokeAnswer odd = invoke("work_session_summary", R"({"workSessionId":"ws-odd"})");
  EXPECT_FALSE(odd.ok);
  // Searching backwards from position 0 can match only at the start, so this checks a prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(odd.text.rfind("Inventory database error: Invalid column type Null at index: 0", 0),
            0u)
      << odd.text;
}

}  // namespace
}  // namespace halvion
