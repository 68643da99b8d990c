// The Work Session's cloud commands in the test's process (runtime, the session's keyring, a
// data folder of the test's own) against the stand-in: its own answers on the main road,
// scripted ones for the replies it would never give; request bytes read from its log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/installation_secret.h"
#include "cloud/pairing_commands.h"
#include "cloud/testing/cloud_command_harness.h"
#include "cloud/testing/cloud_invoke_fixture.h"
#include "cloud/work_session_cloud_commands.h"
#include "cloud_stand_in.h"
#include "inventory/credential_manager.h"
#include "platform/secret_service_credential_store.h"
#include "records/json/json_value_reader.h"
#include "store/inventory_database.h"
#include "store/settings.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using testing::answer_text;
using testing::CloudCommandHarness;
using testing::CloudStandIn;
using testing::logged_text;

constexpr const char* kTarget = kCloudInstallationSecretTarget;
// The sync time is read as IS NOT NULL, so the expected row holds a fixed 1 instead of a clock
// value. The text ends in its WHERE clause, so a test can append a further AND condition.
constexpr char kBinding[] =
    "SELECT backend_work_session_id, sync_enabled, cloud_sync_status, cloud_workspace_id, "
    "cloud_workspace_name, last_synced_at IS NOT NULL, last_cloud_trace_id FROM work_sessions "
    "WHERE id = 'ws-inc-1'";

class WorkSessionCloudCommands : public ::testing::Test {
 protected:
  // The order matters: a leftover secret goes first, the back-end URL is stored before pairing
  // needs it, and the reset drops the pairing traffic from the log, so that sent() begins with the
  // test's own requests.
  void SetUp() override {
    (void)store_.remove(kTarget);
    SqliteConnection connection = db();
    ASSERT_TRUE(upsert_setting(connection, kCloudBackendUrlSettingKey, cloud_.url()).ok());
    const std::string code = logged_text(cloud_.control("pairing-codes"), "code");
    ASSERT_EQ(answer_text(harness_.run(
                  cloud_installation_pair(CloudPairInstallationRequest{code}, harness_.app())))
                  .rfind("{", 0),
              0u);
    cloud_.reset();
    // The odd values show up in the expected bodies: the title keeps the space before Acme, a sync
    // trims the objective where an update sends it as stored, and Archived goes out as completed.
    run_sql("INSERT INTO work_sessions (id, session_type, reference, customer, objective, "
            "status) VALUES ('ws-inc-1', 'Troubleshooting', 'INC-1', ' Acme', ' Restore BGP ', "
            "'Archived')");
  }
  void TearDown() override { (void)store_.remove(kTarget); }

  SqliteConnection db() {
    auto connection = open_inventory_database(harness_.dir());
    if (!connection.ok()) throw std::runtime_error(connection.error());
    return std::move(connection).value();
  }
  void run_sql(const std::string& sql) {
    SqliteConnection connection = db();
    testing::run(connection, sql);
  }
  std::vector<std::string> rows(const std::string& sql) {
    SqliteConnection connection = db();
    return testing::rows(connection, sql);
  }
  std::string token() { return testing::stored_installation_token(store_); }

  std::string sync(std::string id, std::optional<std::string> workspace = std::nullopt,
                   std::optional<std::string> name = std::nullopt) {
    return answer_text(harness_.run(cloud_work_session_sync(
        std::move(id), std::move(workspace), std::move(name), harness_.app())));
  }
  std::string update(std::string id) {
    return answer_text(harness_.run(cloud_work_session_update(std::move(id), harness_.app())));
  }
  std::string event(std::string id, std::string type, const std::string& payload) {
    auto value = parse_json_value(payload);
    if (!value.ok()) throw std::runtime_error(value.error());
    return answer_text(harness_.run(cloud_work_session_event(
        std::move(id), std::move(type), std::move(value).value(), harness_.app())));
  }
  // A field of a command's answer, read back from its JSON.
  static std::string member(const std::string& answer, const char* key) {
    // Text that is no JSON object, such as a failure's, comes back inside the returned string, so
    // a failed comparison shows the command's error. A null, number, array or object under the key
    // reads as "other".
    auto value = parse_json_value(answer);
    if (!value.ok() || !value->is_object()) return "not an object: " + answer;
    const JsonValue* found = value->as_object().find(key);
    if (found == nullptr) return "missing";
    if (found->is_string()) return found->as_string();
    if (found->is_bool()) return found->as_bool() ? "true" : "false";
    return "other";
  }

  // Each logged request as "METHOD path body"; every one must carry the stored token.
  std::vector<std::string> sent() {
    std::vector<std::string> lines;
    // The token is read at the time of the call, so sent() has to run before a test replaces or
    // removes the secret its requests were made with.
    const std::string bearer = "Bearer " + token();
    const JsonValue log = cloud_.requests();
    for (const JsonValue& request : log.as_array()) {
      bool tokened = false;
      for (const JsonValue& header : request.as_object().find("headers")->as_array()) {
        if (header.as_array()[0].as_string() == "Authorization") {
          tokened = header.as_array()[1].as_string() == bearer;
        }
      }
      EXPECT_TRUE(tokened) << logged_text(request, "path");
      lines.push_back(logged_text(request, "method") + " " + logged_text(request, "path") + " " +
                      logged_text(request, "body"));
    }
    cloud_.reset();
    return lines;
  }

  CloudCommandHarness harness_;
  CloudStandIn cloud_;
  SecretServiceCredentialStore store_;
};

TEST_F(WorkSessionCloudCommands, SyncBindsResyncKeepsTheTraceUpdateAndEventsFollow) {
  const std::string first = sync("ws-inc-1", " ws-default\t");
  const std::string backend_id = member(first, "backendWorkSessionId");
  ASSERT_EQ(backend_id.rfind("cws_", 0), 0u) << first;
  EXPECT_EQ(member(first, "idempotent"), "false");
  EXPECT_NE(first.find(R"("backendWorkSessionId":")" + backend_id +
                       R"(","syncEnabled":true,"cloudSyncStatus":"synced")"),
            std::string::npos)
      << first;
  EXPECT_EQ(sent(), std::vector<std::string>{
                        R"(POST /api/v1/work-sessions {"desktop_work_session_id":"ws-inc-1",)"
                        R"("status":"completed","summary":"Restore BGP","sync_enabled":true,)"
                        R"("title":"INC-1 -  Acme","type":"Troubleshooting",)"
                        R"("workspace_id":"ws-default"})"});
  EXPECT_EQ(rows(kBinding), std::vector<std::string>{backend_id +
                                                     "|1|synced|ws-default|Default Workspace|1|NULL"});

  // The same back-end Work Session again: the published trace (and its lock) stays, and a
  // reauthorization mark is lifted.
  run_sql("UPDATE work_sessions SET last_cloud_trace_id = 'tr-1', sync_enabled = 0, "
          "cloud_sync_status = 'reauthorization_required'");
  // With no workspace given, the stored one is kept and the name "Ignored" has no effect. The
  // reply names the same back-end id, so the trace tr-1 survives.
  const std::string again = sync("ws-inc-1", std::nullopt, "Ignored");
  EXPECT_EQ(member(again, "idempotent"), "true");
  EXPECT_EQ(rows(kBinding), std::vector<std::string>{backend_id +
                                                     "|1|synced|ws-default|Default Workspace|1|tr-1"});
  (void)sent();

  run_sql("UPDATE work_sessions SET sync_enabled = 0, cloud_sync_status = "
          "'reauthorization_required', status = 'Paused'");
  const std::string updated = update("ws-inc-1");
  EXPECT_EQ(member(updated, "backendWorkSessionId"), backend_id);
  EXPECT_EQ(member(updated, "idempotent"), "false");
  // Unlike the sync, the update sends no workspace, type or desktop id, and the objective keeps
  // its outer spaces.
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/v1/work-sessions/" + backend_id +
                                             R"( {"status":"paused","summary":" Restore BGP ",)"
                                             R"("sync_enabled":true,"title":"INC-1 -  Acme"})"});
  EXPECT_EQ(rows(kBinding), std::vector<std::string>{backend_id +
                                                     "|1|synced|ws-default|Default Workspace|1|tr-1"});

  // Keys are sorted at both levels of the payload: b, a becomes a, b outside, and d, c becomes c,
  // d inside the array. The null member is sent rather than dropped.
  EXPECT_EQ(event("ws-inc-1", "terminal.command", R"({"b":1,"a":[{"d":null,"c":"x"}]})"),
            R"({"ok":true})");
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/v1/work-sessions/" + backend_id +
                                             R"(/events {"event_type":"terminal.command",)"
                                             R"("payload":{"a":[{"c":"x","d":null}],"b":1}})"});
}

TEST_F(WorkSessionCloudCommands, TheBackendIdGoesIntoThePathAsOneEncodedSegment) {
  // The id holds a slash, a space, a percent sign and a two-byte UTF-8 letter, which become %2F,
  // %20, %25 and %C3%A9. An unescaped slash would split the id into two path segments.
  run_sql("UPDATE work_sessions SET backend_work_session_id = 'a/b c%\u00e9', "
          "objective = ''");
  const std::string path = "/api/v1/work-sessions/a%2Fb%20c%25%C3%A9";
  // The bodies {"ok":false} and [false] do not make the commands fail, since their content does
  // not reach the answers: the update returns the stored id and the event returns ok as true.
  cloud_.script(R"([{"method":"PATCH","path":")" + path +
                R"(","status":200,"body":"{\"ok\":false}"},)"
                R"({"method":"POST","path":")" + path +
                R"(/events","status":201,"body":"[false]"}])");
  EXPECT_EQ(member(update("ws-inc-1"), "backendWorkSessionId"), "a/b c%\u00e9");
  EXPECT_EQ(event("ws-inc-1", "", "null"), R"({"ok":true})");
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        "PATCH " + path +
                            R"( {"status":"completed","summary":"","sync_enabled":true,)"
                            R"("title":"INC-1 -  Acme"})",
                        "POST " + path + R"(/events {"event_type":"","payload":null})"}));
  // Only the id was there: the update stores no workspace of its own.
  EXPECT_EQ(rows(kBinding), std::vector<std::string>{"a/b c%\u00e9|1|synced|NULL|NULL|1|NULL"});
}

TEST_F(WorkSessionCloudCommands, APublishedTraceLocksTheWorkspaceUntilAnotherBackendId) {
  run_sql("UPDATE work_sessions SET backend_work_session_id = 'cws-old', cloud_workspace_id = "
          "'ws-a', cloud_workspace_name = 'Alpha', last_cloud_trace_id = 'tr-1', "
          "last_cloud_trace_revision = 2");
  // The row has a trace and the workspace ws-a, so ws-b is refused before a request is made, as
  // the empty log below shows.
  EXPECT_EQ(sync("ws-inc-1", "ws-b", "Beta"),
            "error: Workspace cannot be changed after this Work Session has published an "
            "Operational Trace.");
  EXPECT_EQ(sent(), std::vector<std::string>{});

  // The reply carries two ids; the one nested in work_session wins over the one beside it.
  cloud_.script(R"({"method":"POST","path":"/api/v1/work-sessions","status":200,)"
                R"("body":"{\"work_session\":{\"id\":\"cws-new\"},\"id\":\"cws-top\",)"
                R"(\"idempotent\":true}"})");
  // Trimmed, " ws-a " equals the bound workspace, so the lock lets it pass, and the name stays
  // Alpha despite "Renamed". The returned id cws-new differs from cws-old, which is what clears
  // the trace.
  const std::string moved = sync("ws-inc-1", " ws-a ", "Renamed");
  EXPECT_EQ(member(moved, "backendWorkSessionId"), "cws-new");
  EXPECT_EQ(member(moved, "idempotent"), "true");
  ASSERT_EQ(sent().size(), 1u);
  // The extra condition drops the row if a revision is left, so getting one row back also shows
  // that the revision was cleared.
  EXPECT_EQ(rows(kBinding + std::string(" AND last_cloud_trace_revision IS NULL")),
            std::vector<std::string>{"cws-new|1|synced|ws-a|Alpha|1|NULL"});
  // The lock has ended with the trace.
  cloud_.script(R"({"method":"POST","path":"/api/v1/work-sessions","status":200,)"
                R"("body":"{\"id\":\"cws-new\"}"})");
  // The back-end id is unchanged this time; the move from ws-a to ws-b passes because no trace is
  // stored any more. This reply has no work_session object, so its top-level id is used.
  EXPECT_EQ(member(sync("ws-inc-1", "ws-b", "Beta"), "backendWorkSessionId"), "cws-new");
  EXPECT_EQ(rows(kBinding), std::vector<std::string>{"cws-new|1|synced|ws-b|Beta|1|NULL"});
}

TEST_F(WorkSessionCloudCommands, UnusableRepliesStoreNothing) {
  const std::string decoding =
      "error: Cloud sync error: error decoding response body for url (" + cloud_.url();
  // A nested id of the wrong type is a failure even with a good id beside it: the number 7 does
  // not fall back to cws-top. An empty 204 and a non-JSON 200 fail in decoding although their
  // status is a success.
  struct {
    const char* what;
    const char* script;
    bool bound;  // whether the Work Session is bound before the command
    std::string answer;
  } cases[] = {
      {"sync: nested id a number",
       R"({"path":"/api/v1/work-sessions","status":201,)"
       R"("body":"{\"work_session\":{\"id\":7},\"id\":\"cws-top\"}"})",
       false, "error: Cloud Work Session response did not include an id."},
      {"sync: an array", R"({"path":"/api/v1/work-sessions","status":201,"body":"[]"})", false,
       "error: Cloud Work Session response did not include an id."},
      {"sync: 500", R"({"path":"/api/v1/work-sessions","status":500,"body":"down"})", false,
       "error: Cloud request failed with 500 Internal Server Error: down"},
      {"update: empty 2xx", R"({"path":"/api/v1/work-sessions/cws-1","status":204})", true,
       decoding + "/api/v1/work-sessions/cws-1)"},
      {"event: not JSON", R"({"path":"/api/v1/work-sessions/cws-1/events","status":200,)"
                          R"("body":"ok"})",
       true, decoding + "/api/v1/work-sessions/cws-1/events)"},
  };
  // The cases share one row, so each sets the binding it needs before the snapshot is taken.
  for (const auto& c : cases) {
    run_sql(c.bound ? "UPDATE work_sessions SET backend_work_session_id = 'cws-1'"
                    : "UPDATE work_sessions SET backend_work_session_id = NULL");
    const std::vector<std::string> before = rows(kBinding);
    cloud_.script(c.script);
    const std::string what = c.what;
    // The first word of the label picks the command, so a new case has to start with sync, update
    // or event; anything else runs as an event.
    const std::string answer = what.rfind("sync", 0) == 0    ? sync("ws-inc-1", "ws-default")
                               : what.rfind("update", 0) == 0 ? update("ws-inc-1")
                                                               : event("ws-inc-1", "t", "{}");
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(rows(kBinding), before) << c.what;
    EXPECT_EQ(sent().size(), 1u) << c.what;
  }
  // None of these failures is a rejected token, so the pairing is still there at the end.
  EXPECT_NE(token(), "none");
}

TEST_F(WorkSessionCloudCommands, ChecksRunInOrderBeforeAnyRequest) {
  EXPECT_EQ(sync("ws-none"), "error: Work Session not found.");
  EXPECT_EQ(update("ws-inc-1"),
            "error: Sync this Work Session before updating it in the Backend.");
  EXPECT_EQ(event("ws-inc-1", "t", "{}"),
            "error: Sync this Work Session before sending events.");

  // An installation without a default workspace: nothing to bind to.
  CloudInstallationSecret secret;
  // This secret replaces the one from the set-up. The blank workspace id below counts as none
  // given, and with neither a default nor a stored workspace the sync has nothing to fall back on.
  secret.access_token = "tok-no-default";
  secret.installation = {"inst-1", {}, {}, "Desk", "linux", {}, {}, {}};
  ASSERT_TRUE(write_cloud_installation_secret(store_, secret).ok());
  EXPECT_EQ(sync("ws-inc-1", "  "), "error: Select a Workspace before enabling Cloud sync.");

  // No secret: every command asks for pairing, even for an id that names nothing.
  ASSERT_TRUE(delete_cloud_installation_secret(store_).ok());
  // ws-none would fail as not found if it were loaded first, so this message shows that the secret
  // is checked before the row.
  EXPECT_EQ(sync("ws-none", "ws-default"),
            "error: Pair this Desktop before enabling Cloud sync.");
  EXPECT_EQ(update("ws-none"), "error: Pair this Desktop before updating Cloud sync.");
  EXPECT_EQ(event("ws-none", "t", "{}"), "error: Pair this Desktop before sending Cloud events.");
  EXPECT_EQ(cloud_.requests().as_array().size(), 0u);
}

}  // namespace
}  // namespace halvion
