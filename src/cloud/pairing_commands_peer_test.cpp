// Pairing, refresh and the workspace list end to end: the real program through halvion-invoke,
// the back end the stand-in (its own answers for the main roads, scripted ones for the
// faults), the secret in the keyring of the test session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/testing/cloud_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using testing::InvokeCall;
using testing::logged_text;

// Each test drives the program through `invoke` and then reads the stored secret or the test back
// end's request log directly, so a correct answer with a wrong side effect still fails.
class PairingCommands : public testing::CloudInvokeTest {
 protected:
  // Splits a call held as data into command and arguments, which lets the fault table below keep
  // whole calls in its rows.
  InvokeAnswer invoke_call(const InvokeCall& call) { return invoke(call.cmd, call.args_json); }
  std::string code() { return logged_text(cloud_.control("pairing-codes"), "code"); }
  // `value` goes into the JSON text as it stands: an escape in it is decoded by the program, and a
  // bare double quote would end the string early.
  InvokeCall pair(const std::string& value) {
    return {"cloud_installation_pair", R"({"request":{"authorizationCode":")" + value + R"("}})"};
  }
  // A failed read and an absent secret both give "none", so comparing with a real label also
  // proves that a secret is there and readable.
  std::string installation_label() {
    auto secret = read_cloud_installation_secret(store_);
    return secret.ok() && secret->has_value() ? (*secret)->installation.installation_label
                                              : "none";
  }
  // The installation is filled by position, so the order of its fields matters here. A failed
  // ASSERT leaves this helper but not the test that called it.
  void store_old_secret() {
    CloudInstallationSecret old;
    old.access_token = "old-token";
    old.installation = {"inst-old", {}, {}, "Old desk", "linux", {}, {}, {}};
    ASSERT_TRUE(write_cloud_installation_secret(store_, old).ok());
  }
  // The whole status answer expected when no secret is stored. It is compared as text, so key
  // order and the explicit nulls count.
  std::string disconnected() const {
    return R"({"backendUrl":")" + cloud_.url() +
           R"(","installation":null,"paired":false,"state":"disconnected","user":null})";
  }
};

// Starts from an older secret and a synced work session, so that one pairing shows three effects:
// the token is replaced, the old one stays out of the request, and the session is marked for a new
// authorization.
TEST_F(PairingCommands, PairingStoresTheNewTokenWithoutSendingTheOldOneAndMarks) {
  store_old_secret();
  // The row begins with sync on and state "synced"; the last check can therefore only pass if the
  // pairing changed both columns.
  run_sql("INSERT INTO work_sessions (id, session_type, reference, status, "
          "backend_work_session_id, sync_enabled, cloud_sync_status) VALUES "
          "('ws-b', 'Troubleshooting', 'B', 'Paused', 'cws-b', 1, 'synced')");
  const std::string pairing_code = code();
  // The code is fetched before this reset, because the size check below expects the log to hold
  // the pairing request alone.
  cloud_.reset();
  // The two spaces and the JSON escape for a tab surround the code; the body check below expects
  // the bare code, so they must be trimmed before sending.
  const InvokeAnswer answer = invoke_call(pair("  " + pairing_code + "\\t"));
  ASSERT_TRUE(answer.ok) << answer.text;
  // The expected text stops at the opening quote of `lastSeenAt`, leaving its value open.
  EXPECT_NE(answer.text.find(R"("installationLabel":"Paired desktop","lastSeenAt":")"),
            std::string::npos);
  EXPECT_NE(answer.text.find(R"("paired":true,"state":"paired","user":{"displayName":"Test )"
                             R"(Engineer","email":"engineer@example.net","id":"user-1"}})"),
            std::string::npos);
  EXPECT_NE(token(), "old-token");
  // The new token belongs in the secret and must not reach the caller in the answer.
  EXPECT_EQ(answer.text.find(token()), std::string::npos);
  const JsonValue log = cloud_.requests();
  ASSERT_EQ(log.as_array().size(), 1u);
  const JsonValue& sent = log.as_array()[0];
  EXPECT_EQ(logged_text(sent, "path"), "/api/v1/installations/complete");
  EXPECT_EQ(logged_text(sent, "body"), R"({"authorization_code":")" + pairing_code + R"("})");
  // A header is logged as an array with its name first, hence the index 0.
  for (const JsonValue& header : sent.as_object().find("headers")->as_array()) {
    EXPECT_NE(header.as_array()[0].as_string(), "Authorization");
  }
  EXPECT_EQ(rows("SELECT sync_enabled, cloud_sync_status FROM work_sessions"),
            std::vector<std::string>{"0|reauthorization_required"});
}

// The order carries the test: a working list first, then the revocation, then the rejection, and
// last the calls that find no secret.
TEST_F(PairingCommands, ARejectedTokenOnTheWorkspaceListDeletesTheSecret) {
  const std::string pairing_code = code();
  ASSERT_TRUE(invoke_call(pair(pairing_code)).ok);
  EXPECT_EQ(invoke("cloud_installation_workspaces"),
            answered(R"({"defaultWorkspaceId":"ws-default","ok":true,"workspaces":[{"accessRole":)"
                     R"("owner","id":"ws-default","name":"Default Workspace","type":"team"}]})"));
  // Revokes the token read from the store, which is the one the next list request will send.
  cloud_.control("revoke", R"({"token":")" + token() + R"("})");
  // One run each: the program runs asynchronous commands of one run side by side.
  EXPECT_EQ(invoke("cloud_installation_workspaces"),
            failed("Installation authorization was rejected. Pair this Desktop again in Cloud "
                   "settings."));
  EXPECT_EQ(invoke("cloud_installation_status"), answered(disconnected()));
  // The text differs from the rejection above: with the secret gone, the command stops at the
  // missing authorization.
  EXPECT_EQ(invoke("cloud_installation_workspaces"),
            failed("Authorize this Terminal CLI before selecting a Workspace."));
  EXPECT_EQ(token(), "none");
}

// The first call runs before any pairing and so covers refresh without a secret; the later one
// must replace the records around an unchanged token.
TEST_F(PairingCommands, RefreshRewritesTheInstallationAndKeepsTheToken) {
  EXPECT_EQ(invoke("cloud_installation_refresh"),
            failed("Authorize this Terminal CLI before refreshing the account."));
  const std::string pairing_code = code();
  ASSERT_TRUE(invoke_call(pair(pairing_code)).ok);
  const std::string paired_token = token();
  // The reply uses `installation_label` and leaves out several fields. The answer below shows the
  // label in camelCase, the missing installation fields as null and the missing display name as an
  // empty string.
  cloud_.script(R"({"path":"/api/v1/installation/context","status":200,)"
                R"("body":"{\"ok\":true,\"user\":{\"id\":\"u-2\",\"email\":\"b@example.net\"},)"
                R"(\"installation\":{\"id\":\"inst-2\",\"installation_label\":\"Renamed\",)"
                R"(\"platform\":\"linux\"}}"})");
  EXPECT_EQ(invoke("cloud_installation_refresh"),
            answered(R"({"backendUrl":")" + cloud_.url() +
                     R"(","installation":{"appVersion":null,"defaultWorkspaceId":null,)"
                     R"("defaultWorkspaceName":null,"id":"inst-2","installationLabel":"Renamed",)"
                     R"("lastSeenAt":null,"platform":"linux","revokedAt":null},"paired":true,)"
                     R"("state":"paired","user":{"displayName":"","email":"b@example.net",)"
                     R"("id":"u-2"}})"));
  // The scripted reply holds no token, so this value can only have been carried over from the
  // stored secret.
  EXPECT_EQ(token(), paired_token);
}

// One row of the fault table. `reply` is a fragment of JSON members without braces, since the loop
// joins it to the path inside one object.
struct FaultCase {
  const char* name;
  std::string path;   // the request scripted
  std::string reply;  // status, headers, body
  InvokeCall call;
  InvokeAnswer expected;
  std::string label_after;  // the stored installation's label afterwards
};

// All rows share the one secret stored at the start, so a row that changed it would make the
// following rows fail too.
TEST_F(PairingCommands, AnswerEachFaultWithItsOwnTextAndKeepTheSecret) {
  store_old_secret();
  const std::string complete = "/api/v1/installations/complete";
  const std::string context = "/api/v1/installation/context";
  const std::string workspaces = "/api/v1/installation/workspaces";
  // The quotes are already escaped because this text is placed inside the `body` string of a
  // scripted reply.
  const std::string installation =
      R"(\"installation\":{\"id\":\"i\",\"installationLabel\":\"New\",\"platform\":\"linux\"})";
  // A completion reply whose token is `token` as it stands in the reply's JSON text.
  const auto completed_with_token = [&](const std::string& token) {
    // The token passes through two JSON decodings, the script's and then the body's. Written as
    // `\\t`, it is `\t` in the body and a tab in the decoded token.
    return R"("status":200,"body":"{\"ok\":true,\"accessToken\":\")" + token + R"(\",)" +
           installation + R"(,\"user\":{\"id\":\"u\",\"email\":\"e\"}}")";
  };
  // Expected for tokens made of white space alone; a line feed between other characters gives the
  // decoding error below instead.
  const InvokeAnswer unusable =
      failed("Installation pairing response did not include a usable token.");
  const InvokeAnswer undecodable = failed(
      "Cloud sync error: error decoding response body for url (" + cloud_.url() + complete + ")");
  // A 401 to a pairing leaves the old secret in place, unlike a rejected token on the workspace
  // list. `ok` false fails a refresh but passes through the workspace list. `default_workspace_id`
  // is accepted alone, yet together with its camelCase form it counts as a duplicate field.
  const std::vector<FaultCase> cases = {
      {"pairing refused with 401", complete, R"("status":401,"body":"nope")", pair("c"),
       failed("Installation pairing failed with 401 Unauthorized: nope"), "Old desk"},
      {"pairing reply without a token", complete,
       R"("status":200,"body":"{\"ok\":true,)" + installation +
           R"(,\"user\":{\"id\":\"u\",\"email\":\"e\"}}")",
       pair("c"), undecodable, "Old desk"},
      {"pairing reply with a blank token", complete, completed_with_token(R"(  )"), pair("c"),
       unusable, "Old desk"},
      {"pairing reply with a token of tabs and line feeds", complete,
       completed_with_token(R"(\\t\\n\\r\\n)"), pair("c"), unusable, "Old desk"},
      {"pairing reply with a line feed inside the token", complete,
       completed_with_token(R"(t\\nX-Evil: 1)"), pair("c"), undecodable, "Old desk"},
      {"refresh without user", context,
       R"("status":200,"body":"{\"ok\":true,)" + installation + "}\"",
       {"cloud_installation_refresh"}, failed("Cloud sync error: missing field `user`"),
       "Old desk"},
      {"refresh not ok", context,
       R"("status":200,"body":"{\"ok\":false,\"user\":{\"id\":\"u\",\"email\":\"e\"},)" +
           installation + "}\"",
       {"cloud_installation_refresh"},
       failed("The Backend returned an invalid installation context."), "Old desk"},
      {"workspaces as they came, ok false", workspaces,
       R"("status":200,"body":"{\"ok\":false,\"workspaces\":[{\"id\":\"w\",\"name\":\"W\",)"
       R"(\"access_role\":\"viewer\",\"description\":\"x\"}]}")",
       {"cloud_installation_workspaces"},
       answered(R"({"defaultWorkspaceId":null,"ok":false,"workspaces":[{"accessRole":"viewer",)"
                R"("id":"w","name":"W","type":""}]})"),
       "Old desk"},
      {"workspaces without a list", workspaces,
       R"("status":200,"body":"{\"ok\":true,\"default_workspace_id\":\"w\"}")",
       {"cloud_installation_workspaces"},
       answered(R"({"defaultWorkspaceId":"w","ok":true,"workspaces":[]})"), "Old desk"},
      {"workspaces with a key and its alias", workspaces,
       R"("status":200,"body":"{\"ok\":true,\"defaultWorkspaceId\":\"a\",)"
       R"(\"default_workspace_id\":\"b\"}")",
       {"cloud_installation_workspaces"},
       failed("Cloud sync error: duplicate field `defaultWorkspaceId`"), "Old desk"},
      {"a workspace without name", workspaces,
       R"("status":200,"body":"{\"ok\":true,\"workspaces\":[{\"id\":\"w\"}]}")",
       {"cloud_installation_workspaces"}, failed("Cloud sync error: missing field `name`"),
       "Old desk"},
      {"workspaces refused with 403", workspaces,
       R"("status":403,"body":"{\"error\":\"forbidden\"}")", {"cloud_installation_workspaces"},
       failed(R"(Cloud request failed with 403 Forbidden: {"error":"forbidden"})"), "Old desk"},
  };
  for (const FaultCase& c : cases) {
    // For the first row this builds an object with the path, `"status":401` and `"body":"nope"`.
    // It is set right before the call it is meant for.
    cloud_.script(R"({"path":")" + c.path + R"(",)" + c.reply + "}");
    EXPECT_EQ(invoke_call(c.call), c.expected) << c.name;
    EXPECT_EQ(installation_label(), c.label_after) << c.name;
    // Checked apart from the label, since a faulty reply could replace the token and leave the
    // installation as it was, or the reverse.
    EXPECT_EQ(token(), "old-token") << c.name;
  }
  // The JSON escape is a no-break space, so trimming must cover Unicode white space to leave an
  // empty code. No reply is scripted for this call.
  EXPECT_EQ(invoke_call(pair(" \\u00a0 ")),
            failed("Authorization code is required."));
}

}  // namespace
}  // namespace halvion
