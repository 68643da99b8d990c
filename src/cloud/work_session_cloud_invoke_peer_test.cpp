// The Work Session's cloud commands through the real program (halvion-invoke): the payload
// as the page's JSON text carries it, and the rejected-token road of each command, with the
// secret in the keyring of the test session and the stand-in as back end.
#include <gtest/gtest.h>

#include <string>

#include "cloud/testing/cloud_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::logged_text;

class WorkSessionCloudInvoke : public testing::CloudInvokeTest {
 protected:
  void SetUp() override {
    CloudInvokeTest::SetUp();
    ASSERT_TRUE(pair_with_stand_in().ok);
    cloud_.reset();
    run_sql("INSERT INTO work_sessions (id, session_type, reference, status, "
            "backend_work_session_id) VALUES ('ws-1', 'Troubleshooting', 'INC-1', 'Completed', "
            "'cws-1')");
  }
};

TEST_F(WorkSessionCloudInvoke, ThePayloadGoesOutSortedWithItsNumbersAsWritten) {
  cloud_.script(R"({"path":"/api/v1/work-sessions/cws-1/events","status":201,"body":"{}"})");
  EXPECT_EQ(invoke("cloud_work_session_event",
                   R"({"workSessionId":"ws-1","eventType":" terminal.command ","payload":)"
                   R"({"z":{"b":[18446744073709551615,{"y":-9223372036854775808,"x":1.5}],)"
                   R"("a":9007199254740993},"B":null,"a":"text"}})"),
            answered(R"({"ok":true})"));
  const JsonValue log = cloud_.requests();
  ASSERT_EQ(log.as_array().size(), 1u);
  EXPECT_EQ(logged_text(log.as_array()[0], "body"),
            R"({"event_type":" terminal.command ","payload":{"B":null,"a":"text",)"
            R"("z":{"a":9007199254740993,"b":[18446744073709551615,)"
            R"({"x":1.5,"y":-9223372036854775808}]}}})");
}

// The forwarded event leaves the machine with the trace's redaction: a text holding a marker
// anywhere in the payload, inside a word too, is replaced whole; the rest goes as given.
TEST_F(WorkSessionCloudInvoke, TheForwardedPayloadIsRedactedLikeTheTrace) {
  cloud_.script(R"({"path":"/api/v1/work-sessions/cws-1/events","status":201,"body":"{}"})");
  EXPECT_EQ(invoke("cloud_work_session_event",
                   R"({"workSessionId":"ws-1","eventType":"terminal.command","payload":)"
                   R"({"command":"export DB_PASSWORD=Pl4nted5","hostname":"core-sw1",)"
                   R"("outputSummary":{"hasOutput":true},"summary":"core-sw1 ran export DB_PASSWORD=Pl4nted5",)"
                   R"("nested":["show run | include Secret","show ip route"]}})"),
            answered(R"({"ok":true})"));
  const JsonValue log = cloud_.requests();
  ASSERT_EQ(log.as_array().size(), 1u);
  EXPECT_EQ(logged_text(log.as_array()[0], "body"),
            R"({"event_type":"terminal.command","payload":{)"
            R"("command":"[redacted sensitive terminal text]","hostname":"core-sw1",)"
            R"("nested":["[redacted sensitive terminal text]","show ip route"],)"
            R"("outputSummary":{"hasOutput":true},)"
            R"("summary":"[redacted sensitive terminal text]"}})");
}

TEST_F(WorkSessionCloudInvoke, ARejectedTokenDeletesTheSecretAndTheNextCommandAsksForPairing) {
  struct {
    const char* cmd;
    const char* args;
    const char* unpaired;
  } commands[] = {
      {"cloud_work_session_sync", R"({"workSessionId":"ws-1","workspaceId":"ws-default"})",
       "Pair this Desktop before enabling Cloud sync."},
      {"cloud_work_session_update", R"({"workSessionId":"ws-1"})",
       "Pair this Desktop before updating Cloud sync."},
      {"cloud_work_session_event",
       R"({"workSessionId":"ws-1","eventType":"note","payload":{}})",
       "Pair this Desktop before sending Cloud events."},
  };
  for (const auto& c : commands) {
    ASSERT_TRUE(pair_with_stand_in().ok);
    run_sql("UPDATE work_sessions SET sync_enabled = 0, cloud_sync_status = 'local'");
    cloud_.control("revoke", R"({"token":")" + token() + R"("})");
    EXPECT_EQ(invoke(c.cmd, c.args),
              failed("Installation authorization was rejected. Pair this Desktop again in "
                     "Cloud settings."))
        << c.cmd;
    EXPECT_EQ(token(), "none") << c.cmd;
    EXPECT_EQ(invoke(c.cmd, c.args), failed(c.unpaired)) << c.cmd;
    // Nothing is stored on this road, and the Work Session is not marked.
    EXPECT_EQ(rows("SELECT sync_enabled, cloud_sync_status FROM work_sessions"),
              std::vector<std::string>{"0|local"})
        << c.cmd;
  }
}

}  // namespace
}  // namespace halvion
