// Publishing through the real program (halvion-invoke): the `request` argument in its two
// forms as the page sends them, a reading failure that runs nothing, and the rejected-token
// road, with the secret in the test session's keyring and the stand-in as back end.
#include <gtest/gtest.h>

#include <string>

#include "cloud/testing/cloud_invoke_fixture.h"

namespace halvion {
namespace {

using testing::failed;

class OperationalTraceInvoke : public testing::CloudInvokeTest {
 protected:
  void SetUp() override {
    CloudInvokeTest::SetUp();
    ASSERT_TRUE(pair_with_stand_in().ok);
    cloud_.reset();
    run_sql("INSERT INTO work_sessions (id, session_type, reference, status) VALUES ('ws-1', "
            "'Troubleshooting', 'INC-1', 'Completed')");
  }
};

TEST_F(OperationalTraceInvoke, ReadsTheRequestThenPublishesUntilTheTokenIsRejected) {
  EXPECT_EQ(invoke("cloud_operational_trace_emit", R"({"request":{"traceId":"t"}})"),
            failed("invalid args `request` for command `cloud_operational_trace_emit`: "
                   "missing field `workSessionId`"));
  EXPECT_EQ(invoke("cloud_operational_trace_emit", R"({"request":["ws-1",null,null]})"),
            failed("Sync this Work Session before emitting Operational Traces."));
  EXPECT_EQ(cloud_.requests().as_array().size(), 0u);

  ASSERT_TRUE(invoke("cloud_work_session_sync", R"({"workSessionId":"ws-1"})").ok);
  const std::string args = R"({"request":{"workSessionId":"ws-1","summary":"s"}})";
  EXPECT_TRUE(invoke("cloud_operational_trace_emit", args).ok);
  cloud_.control("revoke", R"({"token":")" + token() + R"("})");
  EXPECT_EQ(invoke("cloud_operational_trace_emit", args),
            failed("Installation authorization was rejected. Pair this Desktop again in Cloud "
                   "settings."));
  EXPECT_EQ(token(), "none");
  EXPECT_EQ(invoke("cloud_operational_trace_emit", args),
            failed("Pair this Desktop before emitting Operational Traces."));
  // The rejected publication stored nothing: the row keeps the first one's trace.
  EXPECT_EQ(rows("SELECT last_cloud_trace_revision FROM work_sessions"),
            std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace halvion
