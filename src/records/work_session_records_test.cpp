// The Work Session record: its three written forms and its reader from JSON text (the
// workSession member of an imported export file).
#include "records/engine/record.h"
#include "records/work_session_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/records_test_support.h"

namespace halvion {
namespace {

using testing_support::keys_of;
using testing_support::read_whole_text;

// Sets just the ten required texts and leaves the rest at their member defaults. Several tests
// compare parsed input with this record, so its values must stay in step with kRequired and the
// array texts below.
WorkSessionRecord minimal_session() {
  WorkSessionRecord session;
  session.id = "ws-a";
  session.session_type = "troubleshooting";
  session.reference = "INC-1";
  session.customer = "c";
  session.circuit_service = "cs";
  session.product = "p";
  session.objective = "o";
  session.engineer = "e";
  session.status = "active";
  session.started_at = "s";
  return session;
}

// Gives every remaining member a value other than its default, so that a field lost in writing or
// reading shows up as a difference in the round trip.
WorkSessionRecord full_session() {
  WorkSessionRecord session = minimal_session();
  session.paused_at = "2026-01-01 11:00:00";
  session.ended_at = "2026-01-01 12:00:00";
  session.active_duration_seconds = 3600;
  session.created_at = "2026-01-01 10:00:00";
  session.updated_at = "2026-01-01 12:00:00";
  session.archived_at = "2026-01-02 09:00:00";
  session.backend_work_session_id = "b-1";
  session.sync_enabled = true;
  session.cloud_sync_status = "synced";
  session.last_synced_at = "2026-01-01 12:01:00";
  session.cloud_workspace_id = "w-1";
  // The inner quotes make the writers escape and the reader unescape.
  session.cloud_workspace_name = "Ops \"EU\"";
  session.last_cloud_trace_record_id = "tr-1";
  session.last_cloud_trace_id = "trace-1";
  // A SHA-256 digest in hex is 64 characters long; the record itself does not check the length.
  session.last_cloud_trace_sha256 = std::string(64, 'a');
  // Negative on purpose of the check: it passes only if the sign survives the signed 64-bit path.
  session.last_cloud_trace_revision = -2;
  session.last_cloud_trace_emitted_at = "2026-01-01T12:02:00.000Z";
  // One device has a terminal session and the other has none, so both states of the optional
  // member are covered inside the nested list.
  session.linked_devices = {{"r1", "r1.lab", "10.0.0.1", "session-1", "2026-01-01 10:05:00"},
                            {"r2", "r2.lab", "10.0.0.2", std::nullopt, "2026-01-01 10:06:00"}};
  return session;
}

// Absent optionals appear as null and empty texts as "", with no key left out. The keys come in
// table order, unlike the value form tested below.
TEST(WorkSessionWriters, EveryKeyAlwaysWritten) {
  EXPECT_EQ(record_to_compact_json(minimal_session()),
            R"({"id":"ws-a","sessionType":"troubleshooting","reference":"INC-1","customer":"c",)"
            R"("circuitService":"cs","product":"p","objective":"o","engineer":"e","status":"active",)"
            R"("startedAt":"s","pausedAt":null,"endedAt":null,"activeDurationSeconds":0,)"
            R"("createdAt":"","updatedAt":"","archivedAt":null,"backendWorkSessionId":null,)"
            R"("syncEnabled":false,"cloudSyncStatus":"","lastSyncedAt":null,"cloudWorkspaceId":null,)"
            R"("cloudWorkspaceName":null,"lastCloudTraceRecordId":null,"lastCloudTraceId":null,)"
            R"("lastCloudTraceSha256":null,"lastCloudTraceRevision":null,)"
            R"("lastCloudTraceEmittedAt":null,"linkedDevices":[]})");
  EXPECT_EQ(record_to_compact_json(std::vector<WorkSessionRecord>{}), "[]");
  const std::string list = record_to_compact_json(std::vector<WorkSessionRecord>{minimal_session(), minimal_session()});
  EXPECT_EQ(list.front(), '[');
  // Finds the seam between two elements: the first record ends in its empty device list, then one
  // comma without spaces leads to the next record.
  EXPECT_NE(list.find(R"("linkedDevices":[]},{"id":"ws-a")"), std::string::npos);
}

TEST(WorkSessionWriters, PrettyNestsTheLinkedDevices) {
  WorkSessionRecord session = minimal_session();
  session.linked_devices = {{"r1", "r1.lab", "10.0.0.1", std::nullopt, "l"}};
  std::string out;
  append_record_pretty(out, session);
  // Pins the indentation at each depth, two spaces per level: session keys at 2, the device's
  // braces at 4 and its keys at 6. The absent terminal session is still written as null.
  const std::string tail =
      "  \"lastCloudTraceEmittedAt\": null,\n"
      "  \"linkedDevices\": [\n"
      "    {\n"
      "      \"deviceId\": \"r1\",\n"
      "      \"hostname\": \"r1.lab\",\n"
      "      \"managementIp\": \"10.0.0.1\",\n"
      "      \"terminalSessionId\": null,\n"
      "      \"linkedAt\": \"l\"\n"
      "    }\n"
      "  ]\n"
      "}";
  // Without this check a shorter output would make the subtraction below wrap round, and substr
  // would throw instead of giving a readable failure.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(0, 20), "{\n  \"id\": \"ws-a\",\n  ");
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// The value form lists its keys sorted, so activeDurationSeconds comes first although it is
// position 12 in the table. Code that needs table order must use the text forms.
TEST(WorkSessionWriters, ValueTreeKeysInByteOrder) {
  const JsonValue value = record_to_value(full_session());
  EXPECT_EQ(keys_of(value),
            (std::vector<std::string>{
                "activeDurationSeconds", "archivedAt", "backendWorkSessionId", "circuitService",
                "cloudSyncStatus", "cloudWorkspaceId", "cloudWorkspaceName", "createdAt", "customer",
                "endedAt", "engineer", "id", "lastCloudTraceEmittedAt", "lastCloudTraceId",
                "lastCloudTraceRecordId", "lastCloudTraceRevision", "lastCloudTraceSha256",
                "lastSyncedAt", "linkedDevices", "objective", "pausedAt", "product", "reference",
                "sessionType", "startedAt", "status", "syncEnabled", "updatedAt"}));
  // This reference points into value, which has to outlive it.
  const JsonValue& devices = *value.as_object().find("linkedDevices");
  EXPECT_EQ(keys_of(devices.as_array()[0]),
            (std::vector<std::string>{"deviceId", "hostname", "linkedAt", "managementIp",
                                      "terminalSessionId"}));
  // The second device has no terminal session; its key must be present and hold null, not be
  // missing.
  EXPECT_TRUE(devices.as_array()[1].as_object().find("terminalSessionId")->is_null());
}

TEST(WorkSessionRoundTrip, CompactAndPrettyReadBackEqual) {
  // The braced list keeps both records alive for the whole loop, so the reference stays valid.
  for (const WorkSessionRecord& session : {minimal_session(), full_session()}) {
    std::string compact;
    append_record_compact(compact, session);
    Result<WorkSessionRecord> back = read_whole_text(compact, read_record_from_text<WorkSessionRecord>);
    // Stops the test before a failed result is dereferenced, and prints the reader's message.
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, session);
    std::string pretty;
    append_record_pretty(pretty, session);
    back = read_whole_text(pretty, read_record_from_text<WorkSessionRecord>);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, session);
  }
}

// The ten required text members without braces or linkedDevices, so a test can add what follows.
// It is 179 characters long, and the columns expected in Faults depend on that length.
const std::string kRequired =
    R"("id":"ws-a","sessionType":"troubleshooting","reference":"INC-1","customer":"c",)"
    R"("circuitService":"cs","product":"p","objective":"o","engineer":"e","status":"active",)"
    R"("startedAt":"s")";

// Here linkedDevices comes before pausedAt, which shows that object members may arrive out of
// table order. "Status" differs in case from "status", so it counts as an unknown key: its number
// is skipped and the status stays "active".
TEST(WorkSessionFromText, DefaultsAndAbsentFields) {
  Result<WorkSessionRecord> session =
      read_whole_text("{" + kRequired + R"(,"linkedDevices":[],"pausedAt":null,"Status":5})",
                      read_record_from_text<WorkSessionRecord>);
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ(*session, minimal_session());

  session = read_whole_text("{" + kRequired + R"(,"lastCloudTraceRevision":3,"linkedDevices":[]})",
                            read_record_from_text<WorkSessionRecord>);
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ(session->last_cloud_trace_revision, 3);

  // Positions 10 to 26 take their defaults at the end of a short array; only linkedDevices
  // keeps a 27-element array from reading.
  Result<WorkSessionRecord> from_array = read_whole_text(
      R"(["ws-a","troubleshooting","INC-1","c","cs","p","o","e","active","s",null,null,0,"","",)"
      R"(null,null,false,"",null,null,null,null,null,null,null,null,[]])",
      read_record_from_text<WorkSessionRecord>);
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(*from_array, minimal_session());
}

TEST(WorkSessionFromText, Faults) {
  // One JSON text for each table position, 0 to 27, then a surplus "1" at index 28. This limits
  // array_of to n from 0 to 29.
  const std::vector<std::string> elements = {
      R"("ws-a")", R"("troubleshooting")", R"("INC-1")", R"("c")", R"("cs")", R"("p")", R"("o")",
      R"("e")", R"("active")", R"("s")", "null", "null", "0", R"("")", R"("")", "null", "null",
      "false", R"("")", "null", "null", "null", "null", "null", "null", "null", "null", "[]", "1"};
  const auto array_of = [&](std::size_t n) {
    std::string text = "[";
    // Puts a comma before each element but the first, so array_of(2) gives
    // ["ws-a","troubleshooting"].
    for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + elements[i];
    return text + "]";
  };
  std::string without_reference = kRequired;
  // 20 is the length of the matched text with its trailing comma, so what remains is still
  // well-formed JSON and only the key is missing.
  without_reference.erase(without_reference.find(R"("reference":"INC-1",)"), 20);
  std::string snake = kRequired;
  // Replaces the 11 characters of the key name alone. The new name is one longer, which is why its
  // missing-field error falls on column 201.
  snake.replace(snake.find("sessionType"), 11, "session_type");

  // Columns count from 1. A missing key is reported at the closing brace: one opening brace plus
  // 179 characters puts it at 181. A repeated key is reported where that key ends, 180 plus the
  // five characters of ,"id" giving 185. If several keys are missing, the first in table order is
  // named. Short arrays report the first required position not filled: 5 elements stop at 5, while
  // 10 or 20 run through the defaults and stop at 27. With 29, the record is complete after 28 and
  // the surplus element is the fault.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{" + kRequired + "}", "missing field `linkedDevices` at line 1 column 181"},
      {"{" + without_reference + R"(,"linkedDevices":[]})", "missing field `reference` at line 1 column 180"},
      {R"({"linkedDevices":[],"startedAt":"s","customer":"c"})", "missing field `id` at line 1 column 51"},
      {"{" + kRequired + R"(,"syncEnabled":null,"linkedDevices":[]})",
       "invalid type: null, expected a boolean at line 1 column 199"},
      {"{" + kRequired + R"(,"cloudSyncStatus":null,"linkedDevices":[]})",
       "invalid type: null, expected a string at line 1 column 203"},
      {"{" + kRequired + R"(,"lastCloudTraceRevision":3.0,"linkedDevices":[]})",
       "invalid type: floating point `3.0`, expected i64 at line 1 column 209"},
      {"{" + kRequired + R"(,"lastCloudTraceRevision":"3","linkedDevices":[]})",
       "invalid type: string \"3\", expected i64 at line 1 column 209"},
      {"{" + snake + R"(,"linkedDevices":[]})", "missing field `sessionType` at line 1 column 201"},
      {"{" + kRequired + R"(,"linkedDevices":[{"deviceId":"r1"}]})",
       "missing field `hostname` at line 1 column 215"},
      {"{" + kRequired + R"(,"linkedDevices":{}})", "invalid type: map, expected a sequence at line 1 column 197"},
      {"{" + kRequired + R"(,"id":"ws-b","linkedDevices":[]})", "duplicate field `id` at line 1 column 185"},
      {array_of(5), "invalid length 5, expected struct WorkSessionRecord with 28 elements at line 1 column 43"},
      {array_of(10), "invalid length 27, expected struct WorkSessionRecord with 28 elements at line 1 column 68"},
      {array_of(20), "invalid length 27, expected struct WorkSessionRecord with 28 elements at line 1 column 110"},
      {array_of(27), "invalid length 27, expected struct WorkSessionRecord with 28 elements at line 1 column 145"},
      {array_of(29), "trailing characters at line 1 column 149"},
      {"7", "invalid type: integer `7`, expected struct WorkSessionRecord at line 1 column 1"},
  };
  for (const auto& [text, message] : cases) {
    Result<WorkSessionRecord> session = read_whole_text(text, read_record_from_text<WorkSessionRecord>);
    // Ends the test at the first text that reads without an error, since asking for its error
    // would then make no sense; a wrong message only records a failure and the loop goes on.
    ASSERT_FALSE(session.ok()) << text;
    EXPECT_EQ(session.error(), message) << text;
  }
}

// Hits return the table position and misses return -1, so a caller must test for a negative result
// and not for zero, which is the position of "id". Neither the snake-case member name nor another
// capitalisation matches.
TEST(WorkSessionKeys, MatcherIsExact) {
  EXPECT_EQ(match_field(kRecordTable<WorkSessionRecord>, "id"), 0);
  EXPECT_EQ(match_field(kRecordTable<WorkSessionRecord>, "lastCloudTraceRevision"), 25);
  EXPECT_EQ(match_field(kRecordTable<WorkSessionRecord>, "linkedDevices"), 27);
  EXPECT_EQ(match_field(kRecordTable<WorkSessionRecord>, "session_type"), -1);
  EXPECT_EQ(match_field(kRecordTable<WorkSessionRecord>, "SessionType"), -1);
}

}  // namespace
}  // namespace halvion
