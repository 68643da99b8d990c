// Publishing an Operational Trace in the test's process (runtime, the session's keyring, a data
// folder of its own) against the stand-in: the body as sent, byte for byte where it matters,
// the columns the reply fills, the order of the checks, and the replies the stand-in would
// never give on its own.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cloud/installation_secret.h"
#include "cloud/operational_trace_commands.h"
#include "cloud/pairing_commands.h"
#include "cloud/testing/cloud_command_harness.h"
#include "cloud/work_session_cloud_commands.h"
#include "cloud_stand_in.h"
#include "inventory/credential_manager.h"
#include "platform/secret_service_credential_store.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"
#include "store/inventory_database.h"
#include "store/settings.h"
#include "store/testing/sql_probe.h"
#include "worksessions/session_history_save.h"

namespace halvion {
namespace {

using testing::answer_text;
using testing::CloudCommandHarness;
using testing::CloudStandIn;
using testing::logged_text;

// The emission time is reduced to whether it is set, since its value differs from run to run. The
// back-end id and workspace come last so that a test can compare just the leading columns.
constexpr char kTraceColumns[] =
    "SELECT cloud_sync_status, last_cloud_trace_record_id, last_cloud_trace_id, "
    "last_cloud_trace_sha256, last_cloud_trace_revision, last_cloud_trace_emitted_at IS NOT "
    "NULL, backend_work_session_id, cloud_workspace_id FROM work_sessions WHERE id = 'ws-tr'";

class OperationalTraceEmit : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)delete_cloud_installation_secret(store_);
    SqliteConnection connection = db();
    ASSERT_TRUE(upsert_setting(connection, kCloudBackendUrlSettingKey, cloud_.url()).ok());
    const std::string code = logged_text(cloud_.control("pairing-codes"), "code");
    ASSERT_TRUE(harness_.run(cloud_installation_pair(CloudPairInstallationRequest{code},
                                                     harness_.app()))
                    .ok());
    // Clears the pairing requests from the log, so that a test sees its own requests alone;
    // bodies() would report any other path as a failure. The pairing itself survives, as the later
    // calls show.
    cloud_.reset();
    // The objective contains the word token on purpose: it makes the default summary subject to
    // redaction.
    testing::run(connection,
                 "INSERT INTO work_sessions (id, session_type, reference, customer, objective, "
                 "status) VALUES ('ws-tr', 'Troubleshooting', 'INC-9', 'Acme', 'Fix the token "
                 "expiry', 'Active')");
  }
  void TearDown() override { (void)delete_cloud_installation_secret(store_); }

  // Opens the app's own database file on a separate connection. It throws because ASSERT cannot be
  // used in a function that returns a value.
  SqliteConnection db() {
    auto connection = open_inventory_database(harness_.dir());
    if (!connection.ok()) throw std::runtime_error(connection.error());
    return std::move(connection).value();
  }
  std::vector<std::string> rows(const std::string& sql) {
    SqliteConnection connection = db();
    return testing::rows(connection, sql);
  }
  // Syncing without naming a workspace gives the row its back-end id and the default workspace,
  // which publishing requires. The sync's own requests are then cleared from the log.
  void bind() {
    ASSERT_TRUE(harness_.run(cloud_work_session_sync("ws-tr", std::nullopt, std::nullopt,
                                                     harness_.app()))
                    .ok());
    cloud_.reset();
  }
  // Returns the answer as JSON text, or the failure's text behind "error: ", so that both can be
  // compared as strings.
  std::string emit(std::optional<std::string> trace_id = std::nullopt,
                   std::optional<std::string> summary = std::nullopt, std::string id = "ws-tr") {
    return answer_text(harness_.run(cloud_operational_trace_emit(
        CloudEmitTraceRequest{std::move(id), std::move(trace_id), std::move(summary)},
        harness_.app())));
  }
  // The bodies of the logged requests, in order.
  std::vector<std::string> bodies() {
    std::vector<std::string> sent;
    const JsonValue log = cloud_.requests();
    for (const JsonValue& request : log.as_array()) {
      EXPECT_EQ(logged_text(request, "path"), "/api/v1/operational-traces");
      sent.push_back(logged_text(request, "body"));
    }
    // Emptying the log makes the next call return newer requests only, which is why the tests can
    // take element 0 after each further publication.
    cloud_.reset();
    return sent;
  }
  static JsonValue parse(const std::string& text) {
    auto value = parse_json_value(text);
    if (!value.ok()) throw std::runtime_error(value.error() + " in " + text);
    return std::move(value).value();
  }
  // Walks down member by member and throws on a missing key or a value that is not an object. The
  // reference points into the tree passed in, so a temporary tree may be used only within the same
  // expression.
  static const JsonValue& at(const JsonValue& value, std::initializer_list<const char*> path) {
    const JsonValue* here = &value;
    for (const char* key : path) {
      here = here->is_object() ? here->as_object().find(key) : nullptr;
      if (here == nullptr) throw std::runtime_error(std::string("no member ") + key);
    }
    return *here;
  }

  CloudCommandHarness harness_;
  CloudStandIn cloud_;
  SecretServiceCredentialStore store_;
};

TEST_F(OperationalTraceEmit, PublishesTheWholeDocumentAndStoresTheReply) {
  SessionHistoryRecord recording;
  recording.id = "rec-1";
  recording.work_session_id = "ws-tr";
  recording.device_id = "dev-1";
  recording.hostname = "edge-1";
  recording.started_at = "2026-03-01T09:00:00.000Z";
  recording.status = "closed";
  SessionHistoryCommandRecord command;
  // The word secret in the command is what gets the published input replaced as a whole.
  command.command = "show run | include secret";
  command.submitted_command = command.command;
  command.timestamp = "2026-03-01T09:01:00.000Z";
  command.output = "enable secret 5 x\n";
  // The output is 17 characters and a line feed, so 18 bytes; the same number is expected in the
  // document below.
  command.output_bytes = 18;
  recording.commands.push_back(command);
  const Status saved = session_history_save(recording, std::nullopt, std::nullopt, harness_.app());
  ASSERT_TRUE(saved.ok()) << saved.error();
  // An archived Work Session bound to the back end is published like any other.
  SqliteConnection connection = db();
  testing::run(connection, "UPDATE work_sessions SET status = 'Archived'");
  bind();

  const std::string first = emit();
  const std::vector<std::string> sent = bodies();
  ASSERT_EQ(sent.size(), 1u) << first;
  const JsonValue body = parse(sent[0]);
  // Compact, every object in byte order of its keys: writing the parsed tree back (its
  // objects sorted) gives the very bytes sent.
  EXPECT_EQ(write_json_compact(body), sent[0]);
  // Checks the raw start of the body up to the opening quote of created_at, whose value depends on
  // the clock.
  EXPECT_EQ(sent[0].rfind(R"({"trace":{"author":{"type":"user"},"contributors":[],"created_at":")",
                          0),
            0u);

  const std::string trace_id = at(body, {"trace", "trace_id"}).as_string();
  // The pattern is a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
  // b.
  EXPECT_TRUE(std::regex_match(
      trace_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  // A trace without a parent is its own root.
  EXPECT_EQ(at(body, {"trace", "root_trace_id"}).as_string(), trace_id);
  EXPECT_TRUE(at(body, {"trace", "parent_trace_id"}).is_null());
  // Created on this desktop: CURRENT_TIMESTAMP made ISO.
  EXPECT_TRUE(std::regex_match(at(body, {"trace", "created_at"}).as_string(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  const std::string emitted_at = at(body, {"trace", "emitted_at"}).as_string();
  // Unlike created_at above, which has whole seconds, this time carries three decimals.
  EXPECT_TRUE(std::regex_match(emitted_at,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
  const std::string backend_id = at(body, {"work_session_id"}).as_string();
  EXPECT_EQ(at(body, {"workspace_id"}).as_string(), "ws-default");
  EXPECT_EQ(write_json_compact(at(body, {"trace", "workspace"})),
            R"({"id":"ws-default","name":"Default Workspace"})");
  EXPECT_EQ(write_json_compact(at(body, {"trace", "owner"})),
            R"({"type":"workspace","workspace_id":"ws-default"})");
  // A copy, because two members are taken out of it. The back-end id is compared on its own and
  // the export time varies; what is left must match exactly.
  JsonValue provenance = at(body, {"trace", "provenance"});
  EXPECT_EQ(at(provenance, {"backend_work_session_id"}).as_string(), backend_id);
  provenance.as_object().erase("backend_work_session_id");
  provenance.as_object().erase("desktop_exported_at");
  EXPECT_EQ(write_json_compact(provenance),
            R"({"capture_method":"user_triggered_operational_trace_emit",)"
            R"("desktop_export_schema_version":1,"desktop_work_session_id":"ws-tr",)"
            R"("redaction_policy":{"credentials_included":false,)"
            R"("mode":"automatic_sensitive_text_redaction","secret_values_included":false},)"
            R"("scope":"single_work_session","source_application":"halvion-desktop"})");
  // Without a summary the objective goes; this one holds a marker word on its only line.
  EXPECT_EQ(at(body, {"trace", "derived_data", "summary"}).as_string(),
            "[redacted sensitive terminal text]");
  // Comparing the written JSON also pins the number's form: a count sent as 1.0 would not match.
  EXPECT_EQ(write_json_compact(at(body, {"trace", "derived_data", "counts", "commands"})), "1");
  const JsonValue& observation = at(body, {"trace", "observed_data", "commands"}).as_array()[0];
  EXPECT_EQ(at(observation, {"input"}).as_string(), "[redacted sensitive terminal text]");
  EXPECT_EQ(write_json_compact(at(observation, {"output_bytes"})), "18");
  // The command points back to the recording it came from.
  EXPECT_EQ(at(observation, {"terminal_session_id"}).as_string(), "rec-1");

  // The answer and the row carry the stand-in's record.
  const JsonValue answer = parse(first);
  EXPECT_TRUE(at(answer, {"ok"}).as_bool());
  EXPECT_FALSE(at(answer, {"idempotent"}).as_bool());
  const JsonValue& record = at(answer, {"trace"});
  EXPECT_EQ(at(record, {"trace_id"}).as_string(), trace_id);
  // The answer shows the very time sent in the document, not one taken when the reply arrived.
  EXPECT_EQ(at(answer, {"workSession", "lastCloudTraceEmittedAt"}).as_string(), emitted_at);
  // After the digest, the first 1 is the revision and the second says that the emission time is
  // set.
  EXPECT_EQ(rows(kTraceColumns),
            std::vector<std::string>{"synced|" + at(record, {"id"}).as_string() + "|" + trace_id +
                                     "|" + at(record, {"sha256"}).as_string() + "|1|1|" +
                                     backend_id + "|ws-default"});

  // The page passes the trace id back (blanks kept) with its own summary: the next revision.
  const std::string second = emit(trace_id, "Line one\nmy passwd is x\n");
  const JsonValue again = parse(bodies().at(0));
  EXPECT_EQ(at(again, {"trace", "trace_id"}).as_string(), trace_id);
  EXPECT_EQ(at(again, {"trace", "derived_data", "summary"}).as_string(),
            "Line one\n[redacted sensitive terminal text]\n");
  EXPECT_EQ(write_json_compact(at(parse(second), {"trace", "revision"})), "2");
  // The leading blank is sent as part of the id, not trimmed. The empty summary stays empty and
  // does not fall back to the objective.
  EXPECT_EQ(emit(" " + trace_id, "").rfind("{\"ok\":true", 0), 0u);
  const JsonValue third = parse(bodies().at(0));
  EXPECT_EQ(at(third, {"trace", "trace_id"}).as_string(), " " + trace_id);
  EXPECT_EQ(at(third, {"trace", "derived_data", "summary"}).as_string(), "");
}

TEST_F(OperationalTraceEmit, ChecksRunInOrderAndSendNothing) {
  // The desktop is paired at this point, so the unknown Work Session is what gets reported.
  EXPECT_EQ(emit({}, {}, "ws-none"), "error: Work Session not found.");
  // Here the secret names a default workspace, so the check gets as far as the missing binding.
  EXPECT_EQ(emit(), "error: Sync this Work Session before emitting Operational Traces.");

  // No stored workspace and no default: told before the missing binding.
  CloudInstallationSecret secret;
  secret.access_token = "tok-no-default";
  // The empty braces leave the default workspace unset, and the row has none either, so no
  // workspace can be settled on.
  secret.installation = {"inst-1", {}, {}, "Desk", "linux", {}, {}, {}};
  ASSERT_TRUE(write_cloud_installation_secret(store_, secret).ok());
  EXPECT_EQ(emit(), "error: Select a Workspace before enabling Cloud sync.");

  ASSERT_TRUE(delete_cloud_installation_secret(store_).ok());
  // The same unknown id as at the start now gets the pairing message: the secret is looked for
  // before the Work Session.
  EXPECT_EQ(emit({}, {}, "ws-none"), "error: Pair this Desktop before emitting Operational Traces.");
  EXPECT_EQ(cloud_.requests().as_array().size(), 0u);
  // The row is as SetUp left it, still local and without any trace mark.
  EXPECT_EQ(rows(kTraceColumns), std::vector<std::string>{"local|NULL|NULL|NULL|NULL|0|NULL|NULL"});
}

// A trace past the 64 MiB the back end takes in one request (a recording's raw stream of
// 33 MiB, which the trace holds twice: in the export snapshot and in its terminal sessions) is
// refused before anything is sent, with its size; nothing is stored.
TEST_F(OperationalTraceEmit, ATraceTooLargeForOneRequestIsRefusedBeforeItIsSent) {
  // Without a binding the command would stop at an earlier check and not reach the size limit.
  bind();
  SqliteConnection connection = db();
  // The printf precision repeats the character 34603008 times, which is 33 MiB. Held twice, that
  // makes 66 MiB, and the remainder of the document rounds the reported size up to 67.
  testing::run(connection,
               "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
               "management_ip, vendor, role, location, started_at, status, raw_terminal_stream) "
               "VALUES ('rec-big', 'ws-tr', 'r1', 'r1', '10.0.0.1', 'Vendor', 'core', 'Lab', "
               "'2024-05-01T10:00:00.000Z', 'closed', printf('%.34603008c', 'x'))");
  // Taken after the sync, so that its marks are part of what must stay unchanged.
  const std::vector<std::string> before = rows(kTraceColumns);
  EXPECT_EQ(emit(), "error: This Operational Trace is too large to send: 67 MiB, and the Backend "
                    "takes at most 64 MiB in one request. Nothing was sent.");
  // The sync's requests were cleared by bind(), so an empty log means that the trace was not
  // uploaded.
  EXPECT_EQ(cloud_.requests().as_array().size(), 0u);
  EXPECT_EQ(rows(kTraceColumns), before);
}

TEST_F(OperationalTraceEmit, ScriptedRepliesFillOrClearTheColumns) {
  bind();
  // The shared front part of a scripted reply; a test adds the status and body and puts the braces
  // around it.
  const std::string trace_path = R"("method":"POST","path":"/api/v1/operational-traces",)";
  // In the first case a null trace is taken as the answer although a record is present, so the
  // trace columns are cleared while the status and emission time are set. In the second the reply
  // has no trace or record member and is itself the record: the row's revision is 7, from
  // revisionNumber, while the answer keeps 2.0 as it came.
  const struct {
    const char* what;
    std::string reply;
    std::string answer_trace;
    std::string columns;
  } cases[] = {
      {"trace null wins over record",
       R"("status":200,"body":"{\"idempotent\":true,\"trace\":null,\"record\":{\"id\":\"r\"}}")",
       "null", "synced|NULL|NULL|NULL|NULL|1"},
      {"the reply is the record",
       R"("status":201,"body":"{\"id\":\"otr-top\",\"traceId\":\"t-9\",\"documentSha256\":)"
       R"(\"abc\",\"revision\":2.0,\"revisionNumber\":7}")",
       R"({"documentSha256":"abc","id":"otr-top","revision":2.0,"revisionNumber":7,"traceId":"t-9"})",
       "synced|otr-top|t-9|abc|7|1"},
  };
  for (const auto& c : cases) {
    // A value from an earlier publication must be overwritten, not kept.
    SqliteConnection connection = db();
    // The values old and 99 occur in neither expected row, so a column left alone would show up.
    testing::run(connection,
                 "UPDATE work_sessions SET last_cloud_trace_record_id = 'old', "
                 "last_cloud_trace_revision = 99, cloud_sync_status = 'local'");
    cloud_.script("{" + trace_path + c.reply + "}");
    const JsonValue answer = parse(emit());
    EXPECT_EQ(write_json_compact(at(answer, {"trace"})), c.answer_trace) << c.what;
    std::vector<std::string> columns = rows(kTraceColumns);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].substr(0, c.columns.size()), c.columns) << c.what;
    (void)bodies();
  }
  EXPECT_FALSE(at(parse(emit()), {"idempotent"}).as_bool());
  (void)bodies();

  // A failure stores nothing; a 401 also forgets the secret.
  const std::vector<std::string> before = rows(kTraceColumns);
  // A plain server error passes the status and the reply's text on to the user.
  cloud_.script("{" + trace_path + R"("status":500,"body":"down"})");
  EXPECT_EQ(emit(), "error: Cloud request failed with 500 Internal Server Error: down");
  // For a 401 the reply's text is dropped in favour of the advice to pair again.
  cloud_.script("{" + trace_path + R"("status":401,"body":"no"})");
  EXPECT_EQ(emit(), "error: Installation authorization was rejected. Pair this Desktop again in "
                    "Cloud settings.");
  EXPECT_EQ(rows(kTraceColumns), before);
  // A successful read with no value means that the entry is gone; a damaged one would have failed
  // the read.
  auto stored = read_cloud_installation_secret(store_);
  ASSERT_TRUE(stored.ok());
  EXPECT_FALSE(stored->has_value());
  // With the secret gone, the next attempt stops at the pairing check.
  EXPECT_EQ(emit(), "error: Pair this Desktop before emitting Operational Traces.");
}

}  // namespace
}  // namespace halvion
