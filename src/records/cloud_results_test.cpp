// The cloud commands' answers to the page: every field written, in declaration order, absent
// values as null.
#include "records/cloud_results.h"

#include <gtest/gtest.h>

#include "records/engine/record.h"
#include "records/json/json_value_reader.h"

namespace halvion {
namespace {

// Written as one literal per answer, so a reordered, renamed or dropped key fails here. A result
// built with empty braces still answers ok as true.
TEST(CloudResults, CompactAnswers) {
  EXPECT_EQ(record_to_compact_json(CloudWorkSessionEventResult{}),
            R"({"ok":true})");

  // Left unpaired, with installation and user unset: both keys must still be written, as null.
  CloudInstallationStatus disconnected;
  disconnected.backend_url = "https://cloud.example/";
  disconnected.state = "disconnected";
  EXPECT_EQ(record_to_compact_json(disconnected),
            R"({"backendUrl":"https://cloud.example/","paired":false,"installation":null,)"
            R"("user":null,"state":"disconnected"})");

  // Copied after the first check, so the backend URL carries over while the state and both nested
  // records are replaced.
  CloudInstallationStatus paired = disconnected;
  paired.paired = true;
  paired.state = "paired";
  // Positional values: the empty braces leave the default workspace id and the two closing times
  // unset, which come out as null.
  paired.installation = CloudInstallationRecord{"i", {}, "Lab", "Desk", "linux", "1.0", {}, {}};
  // An empty display name is a present text, so it is written as "" and not as null.
  paired.user = CloudUserRecord{"u", "e@example.org", ""};
  EXPECT_EQ(record_to_compact_json(paired),
            R"({"backendUrl":"https://cloud.example/","paired":true,"installation":{"id":"i",)"
            R"("defaultWorkspaceId":null,"defaultWorkspaceName":"Lab","installationLabel":"Desk",)"
            R"("platform":"linux","appVersion":"1.0","revokedAt":null,"lastSeenAt":null},)"
            R"("user":{"id":"u","email":"e@example.org","displayName":""},"state":"paired"})");

  EXPECT_EQ(record_to_compact_json(CloudAuthorizationStartResult{
                "r-1", "https://cloud.example/verify?c=\"x\"", 5, "authorization_pending", false}),
            R"({"requestId":"r-1","verificationUrl":"https://cloud.example/verify?c=\"x\"",)"
            R"("intervalSeconds":5,"state":"authorization_pending","browserOpened":false})");
}

// A Work Session with its required texts only, and its compact text.
WorkSessionRecord small_session() {
  // Texts not set here stay empty and are written as "", while unset optional members are written
  // as null.
  WorkSessionRecord ws;
  ws.id = "ws-1";
  ws.status = "active";
  ws.backend_work_session_id = "be-1";
  ws.sync_enabled = true;
  ws.cloud_sync_status = "synced";
  return ws;
}

// Must match small_session() field by field; both tests of nested sessions splice it in unchanged.
constexpr const char* kSmallSession =
    R"({"id":"ws-1","sessionType":"","reference":"","customer":"","circuitService":"",)"
    R"("product":"","objective":"","engineer":"","status":"active","startedAt":"",)"
    R"("pausedAt":null,"endedAt":null,"activeDurationSeconds":0,"createdAt":"","updatedAt":"",)"
    R"("archivedAt":null,"backendWorkSessionId":"be-1","syncEnabled":true,)"
    R"("cloudSyncStatus":"synced","lastSyncedAt":null,"cloudWorkspaceId":null,)"
    R"("cloudWorkspaceName":null,"lastCloudTraceRecordId":null,"lastCloudTraceId":null,)"
    R"("lastCloudTraceSha256":null,"lastCloudTraceRevision":null,)"
    R"("lastCloudTraceEmittedAt":null,"linkedDevices":[]})";

TEST(CloudResults, SyncAndTraceAnswersCarryTheWorkSession) {
  EXPECT_EQ(record_to_compact_json(CloudWorkSessionSyncResult{small_session(), "be-1", true}),
            std::string(R"({"workSession":)") + kSmallSession +
                R"(,"backendWorkSessionId":"be-1","idempotent":true})");

  // The back end's trace record goes out as it came, its keys in the value tree's order.
  Result<JsonValue> trace = parse_json_value(R"({"traceId":"tr-1","revision":2,"b":[1.5,null]})");
  // Stops the test before *trace is used on a failed parse.
  ASSERT_TRUE(trace.ok());
  // The input had traceId, revision, b; the expected text has b, revision, traceId, while the
  // outer keys keep their declaration order.
  EXPECT_EQ(record_to_compact_json(CloudTraceEmitResult{true, *trace, small_session(), false}),
            std::string(R"({"ok":true,"trace":{"b":[1.5,null],"revision":2,"traceId":"tr-1"},)") +
                R"("workSession":)" + kSmallSession + R"(,"idempotent":false})");
}

}  // namespace
}  // namespace halvion
