// The import and summary answers: compact, fields in declaration order, the counts nested
// after the Work Session, endedAt null while the Work Session runs.
#include "records/engine/record.h"
#include "records/work_session_results.h"

#include <gtest/gtest.h>

namespace halvion {
namespace {

// Sets only some fields; the rest keep their defaults and must still appear in the output, as ""
// for plain texts, null for optional ones and false for syncEnabled.
WorkSessionRecord imported_session() {
  WorkSessionRecord ws;
  ws.id = "ws-inc-7";
  ws.session_type = "troubleshooting";
  ws.reference = "INC-7";
  ws.status = "completed";
  ws.started_at = "2026-03-04T01:00:00.000Z";
  ws.active_duration_seconds = 60;
  ws.cloud_sync_status = "local_only";
  // The fourth member is the terminal session id; with none given, the key is still written, as
  // null.
  ws.linked_devices = {{"dev-1", "pe1", "10.0.0.1", std::nullopt, "2026-03-04 01:05:00"}};
  return ws;
}

TEST(WorkSessionResults, ImportResultIsTheSessionThenItsCounts) {
  // The counts fill by position: 1 linked device, 4 timeline events, 2 evidence items, 3 recorded
  // sessions, 17 commands. All five differ, so two swapped fields would show in the text.
  const WorkSessionImportResult result{imported_session(), {1, 4, 2, 3, 17}};
  EXPECT_EQ(record_to_compact_json(result),
            R"({"workSession":{"id":"ws-inc-7","sessionType":"troubleshooting","reference":"INC-7",)"
            R"("customer":"","circuitService":"","product":"","objective":"","engineer":"",)"
            R"("status":"completed","startedAt":"2026-03-04T01:00:00.000Z","pausedAt":null,)"
            R"("endedAt":null,"activeDurationSeconds":60,"createdAt":"","updatedAt":"",)"
            R"("archivedAt":null,"backendWorkSessionId":null,"syncEnabled":false,)"
            R"("cloudSyncStatus":"local_only","lastSyncedAt":null,"cloudWorkspaceId":null,)"
            R"("cloudWorkspaceName":null,"lastCloudTraceRecordId":null,"lastCloudTraceId":null,)"
            R"("lastCloudTraceSha256":null,"lastCloudTraceRevision":null,)"
            R"("lastCloudTraceEmittedAt":null,"linkedDevices":[{"deviceId":"dev-1",)"
            R"("hostname":"pe1","managementIp":"10.0.0.1","terminalSessionId":null,)"
            R"("linkedAt":"2026-03-04 01:05:00"}]},)"
            R"("counts":{"linkedDevices":1,"timelineEvents":4,"evidence":2,"sessionHistory":3,)"
            R"("commands":17}})");
  // Starts from a text that is not empty to prove that the append form leaves the existing prefix
  // alone.
  std::string counts = "counts=";
  // The largest 64-bit unsigned value, 2^64 - 1. It must come out digit for digit: a signed
  // conversion would print -1, and a double would round it.
  append_record_compact(counts, WorkSessionImportCounts{0, 0, 0, 0, 18446744073709551615u});
  EXPECT_EQ(counts,
            R"(counts={"linkedDevices":0,"timelineEvents":0,"evidence":0,"sessionHistory":0,)"
            R"("commands":18446744073709551615})");
}

TEST(WorkSessionResults, SummaryOfARunningAndOfAnEndedWorkSession) {
  // Filled by position in declaration order, so a field inserted in the middle of the struct
  // shifts these values. Here 5 is commands, 0 and 3 are the two activity counts, 1 and 2 are
  // warnings and errors.
  WorkSessionSummary running{"ws-a", 0, 0, 2, 1, 5, 0, 3, 1, 2, 7, 1,
                             "2026-03-04 01:00:00", std::nullopt};
  EXPECT_EQ(record_to_compact_json(running),
            R"({"workSessionId":"ws-a","durationSeconds":0,"activeDurationSeconds":0,)"
            R"("devicesInvolved":2,"terminalSessions":1,"commands":5,)"
            R"("provisioningActivityCount":0,"troubleshootingActivityCount":3,"warnings":1,)"
            R"("errors":2,"timelineEvents":7,"evidence":1,"startedAt":"2026-03-04 01:00:00",)"
            R"("endedAt":null})");
  WorkSessionSummary ended = running;
  // 01:00 to 02:30 is 90 minutes, 5400 seconds. The number is set by hand: encoding writes the
  // stored figure and does not work it out from the two times.
  ended.duration_seconds = 5400;
  // A negative figure is written as it stands, which shows that encoding does not clamp; a lower
  // bound has to be applied before the record gets here.
  ended.active_duration_seconds = -3;
  ended.ended_at = "2026-03-04 02:30:00";
  const std::string text = record_to_compact_json(ended);
  EXPECT_NE(text.find(R"("durationSeconds":5400,"activeDurationSeconds":-3,)"), std::string::npos);
  // The closing brace in the pattern also pins endedAt as the last key.
  EXPECT_NE(text.find(R"("endedAt":"2026-03-04 02:30:00"})"), std::string::npos);
}

}  // namespace
}  // namespace halvion
