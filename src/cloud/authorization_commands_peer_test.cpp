// The Terminal CLI authorization against the cloud back-end stand-in: start, poll and cancel
// run in the test's process (runtime, state, the session's keyring, a recording opener), the
// stand-in settles requests as the approval page would, or gives scripted replies.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cloud/authorization_commands.h"
#include "cloud/installation_secret.h"
#include "inventory/credential_manager.h"
#include "cloud/pairing_commands.h"
#include "cloud/testing/cloud_command_harness.h"
#include "cloud_stand_in.h"
#include "platform/secret_service_credential_store.h"
#include "store/inventory_database.h"
#include "store/settings.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using testing::answer_text;
using testing::logged_text;
using testing::CloudCommandHarness;
using testing::CloudStandIn;

// The tests reach this keyring entry directly through store_, while the commands reach it through
// a harness. A token written here is therefore seen by every harness in the test, including those
// made per case.
constexpr const char* kTarget = kCloudInstallationSecretTarget;

// Each logged request as "METHOD path body", with " +auth" when it carried Authorization.
std::vector<std::string> request_lines(CloudStandIn& cloud) {
  // The log holds each request's headers as name and value pairs, so element 0 is the name. A
  // request that carried Authorization gets a suffix, which makes an exact comparison with a line
  // ending in its body fail.
  std::vector<std::string> lines;
  const JsonValue log = cloud.requests();
  for (const JsonValue& request : log.as_array()) {
    std::string line = logged_text(request, "method") + " " + logged_text(request, "path") +
                       " " + logged_text(request, "body");
    for (const JsonValue& header : request.as_object().find("headers")->as_array()) {
      if (header.as_array()[0].as_string() == "Authorization") line += " +auth";
    }
    lines.push_back(line);
  }
  return lines;
}

CloudAuthorizationStartRequest label(std::string text) {
  return CloudAuthorizationStartRequest{std::move(text)};
}

class Authorization : public ::testing::Test {
 protected:
  // A token left in the keyring would make every start answer that the CLI is already authorized,
  // so the entry goes first. The result of the removal is dropped on purpose, as there may be
  // nothing to remove.
  void SetUp() override {
    (void)store_.remove(kTarget);
    use_backend(harness_);
  }
  void TearDown() override { (void)store_.remove(kTarget); }

  void use_backend(CloudCommandHarness& harness) {
    auto connection = open_inventory_database(harness.dir());
    ASSERT_TRUE(connection.ok()) << connection.error();
    ASSERT_TRUE(upsert_setting(*connection, kCloudBackendUrlSettingKey, cloud_.url()).ok());
  }
  void run_sql(const std::string& sql) {
    auto connection = open_inventory_database(harness_.dir());
    testing::run(*connection, sql);
  }
  // Each row comes back as one string with its columns joined by `|`, for example `ws-l|0|local`.
  std::vector<std::string> rows(const std::string& sql) {
    auto connection = open_inventory_database(harness_.dir());
    return testing::rows(*connection, sql);
  }

  // Runs the command to its end and gives the answer as text: the result's JSON on success, or the
  // message after `error: ` on failure. poll and cancel answer in the same form, so one string
  // comparison covers both outcomes.
  std::string start(std::string text = "Lab desk") {
    return answer_text(harness_.run(
        cloud_installation_authorization_start(label(std::move(text)), harness_.app())));
  }
  std::string poll() {
    return answer_text(harness_.run(cloud_installation_authorization_poll(harness_.app())));
  }
  std::string cancel() {
    return answer_text(harness_.run(cloud_installation_authorization_cancel(harness_.app())));
  }
  // Compared as a whole string, so the order of the members and the explicit nulls are part of
  // what the tests pin down.
  std::string pending_status() const {
    return R"({"backendUrl":")" + cloud_.url() +
           R"(","paired":false,"installation":null,"user":null,"state":"authorization_pending"})";
  }
  std::string disconnected_status() const {
    return R"({"backendUrl":")" + cloud_.url() +
           R"(","paired":false,"installation":null,"user":null,"state":"disconnected"})";
  }
  std::string started(const std::string& request_id, std::uint64_t interval, bool opened) const {
    return R"({"requestId":")" + request_id + R"(","verificationUrl":")" + cloud_.url() +
           "/approve?request=" + request_id + R"(","intervalSeconds":)" +
           std::to_string(interval) + R"(,"state":"authorization_pending","browserOpened":)" +
           (opened ? "true" : "false") + "}";
  }
  // 13 is the length of `"requestId":"`, so `at` is the first character of the id, which runs to
  // the next quote. The answer must be a successful one; an error text has no such member.
  std::string request_id_of(const std::string& start_answer) {
    const std::size_t at = start_answer.find("\"requestId\":\"") + 13;
    return start_answer.substr(at, start_answer.find('"', at) - at);
  }
  // A failed read and a missing entry both come out as `none`, so a test that expects a token
  // compares with that word first.
  std::string stored_token() {
    auto secret = read_cloud_installation_secret(store_);
    if (!secret.ok() || !secret->has_value()) return "none";
    return (*secret)->access_token;
  }

  CloudStandIn cloud_;
  CloudCommandHarness harness_;
  SecretServiceCredentialStore store_;
};

// Follows one request from start to token: a poll while it is undecided, an approval, the poll
// that collects the token, and one more poll that finds nothing pending.
TEST_F(Authorization, StartPendingApprovalStoresTheTokenAndMarksBoundWorkSessions) {
  // One session is bound to a back-end session and syncing, the other is purely local. Pairing
  // must switch sync off and ask for reauthorization on the first and leave the second as it was.
  run_sql("INSERT INTO work_sessions (id, session_type, reference, status, "
          "backend_work_session_id, sync_enabled, cloud_sync_status) VALUES "
          "('ws-b', 'Troubleshooting', 'B', 'Paused', 'cws-b', 1, 'synced'), "
          "('ws-l', 'Troubleshooting', 'L', 'Paused', NULL, 0, 'local')");
  // The label is wrapped in a space, an ideographic space (U+3000) and a tab. The request logged
  // below carries plain `Lab desk`, so trimming covers Unicode blanks and happens before sending.
  const std::string first = start(" \u3000Lab desk\t");
  const std::string id = request_id_of(first);
  EXPECT_EQ(first, started(id, 5, true));
  EXPECT_EQ(harness_.opener().opened(),
            std::vector<std::string>{cloud_.url() + "/approve?request=" + id});
  EXPECT_EQ(poll(), pending_status());
  ASSERT_TRUE(cloud_.control("settle", R"({"request_id":")" + id +
                                           R"(","decision":"approve","workspace_id":"ws-default"})")
                  .as_object().find("ok")->as_bool());
  const std::string paired = poll();
  // The comparison stops before lastSeenAt, whose value is not known in advance. The installation
  // id is not known either, so it is copied out of the answer: 21 characters, `inst_` and the 16
  // after it.
  EXPECT_EQ(paired.substr(0, paired.find("\"lastSeenAt\"")),
            R"({"backendUrl":")" + cloud_.url() +
                R"(","paired":true,"installation":{"id":")" +
                paired.substr(paired.find("inst_"), 21) +
                R"(","defaultWorkspaceId":"ws-default","defaultWorkspaceName":"Default Workspace",)"
                R"("installationLabel":"Lab desk","platform":"linux","appVersion":"0.1.10",)"
                R"("revokedAt":null,)");
  EXPECT_NE(paired.find(R"("user":{"id":"user-1","email":"engineer@example.net",)"
                        R"("displayName":"Test Engineer"},"state":"paired"})"),
            std::string::npos);
  // This check has to hold for the next one to mean anything: with nothing stored, the search
  // would be for the word `none` instead of the token, which must not show up in the answer.
  EXPECT_NE(stored_token(), "none");
  EXPECT_EQ(paired.find(stored_token()), std::string::npos);
  EXPECT_EQ(rows("SELECT id, sync_enabled, cloud_sync_status FROM work_sessions ORDER BY id"),
            (std::vector<std::string>{"ws-b|0|reauthorization_required", "ws-l|0|local"}));
  EXPECT_EQ(poll(), "error: No Terminal CLI authorization is in progress.");

  const std::vector<std::string> sent = request_lines(cloud_);
  // Start and two polls make three requests; the last poll found no pending request and sent
  // nothing. ASSERT stops the test here, since the lines below index into the list.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], R"(POST /api/v1/terminal-authorizations )"
                     R"({"app_version":"0.1.10","installation_label":"Lab desk",)"
                     R"("platform":"linux"})");
  // The test does not know the device code, so it checks the body's opening and its request id
  // instead of the whole text.
  const std::string exchange_body = sent[1].substr(sent[1].find('{'));
  EXPECT_EQ(exchange_body.rfind(R"({"device_code":")", 0), 0u);
  EXPECT_NE(exchange_body.find(R"(","request_id":")" + id + R"("})"), std::string::npos);
  EXPECT_EQ(sent[1], "POST /api/v1/terminal-authorizations/exchange " + exchange_body);
  // The poll before the approval and the one after it send the same device code and request id.
  EXPECT_EQ(sent[2], sent[1]);
}

TEST_F(Authorization, APollAnswered410EndsThePendingRequest) {
  const std::string id = request_id_of(start());
  cloud_.control("expire", R"({"request_id":")" + id + R"("})");
  EXPECT_EQ(poll(), "error: Terminal CLI authorization expired. Start a new request.");
  EXPECT_EQ(poll(), "error: No Terminal CLI authorization is in progress.");
  EXPECT_EQ(cancel(), "error: No Terminal CLI authorization is in progress.");
  EXPECT_EQ(request_lines(cloud_).size(), 2u);
}

// The request is approved before the cancel arrives, so the back end can no longer withdraw it.
// The command still reports a disconnected state and drops the pending request, and no token is
// stored because no exchange was made.
TEST_F(Authorization, ACancelAnswered409CountsAsWithdrawn) {
  const std::string id = request_id_of(start());
  cloud_.control("settle", R"({"request_id":")" + id + R"(","decision":"approve"})");
  EXPECT_EQ(cancel(), disconnected_status());
  EXPECT_EQ(poll(), "error: No Terminal CLI authorization is in progress.");
  const std::vector<std::string> sent = request_lines(cloud_);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].substr(0, sent[1].find('{')), "POST /api/v1/terminal-authorizations/cancel ");
  EXPECT_EQ(stored_token(), "none");
}

TEST_F(Authorization, StartChecksTheLabelThenTheTokenBeforeAnyRequest) {
  EXPECT_EQ(start(" \t "), "error: Enter an installation label with at most 160 characters.");
  std::string long_label;
  // Each of these characters takes two bytes in UTF-8, so 161 of them are 322 bytes and one
  // character over the limit.
  for (int i = 0; i < 161; ++i) long_label += "\u00e9";
  EXPECT_EQ(start(long_label), "error: Enter an installation label with at most 160 characters.");
  CloudInstallationSecret secret;
  secret.access_token = "tok";
  secret.installation = {"inst-0", {}, {}, "Old", "linux", {}, {}, {}};
  ASSERT_TRUE(write_cloud_installation_secret(store_, secret).ok());
  // With a token stored, an empty label still gets the label's message, which shows that the label
  // is judged before the keyring. The valid label after it gets as far as the token check.
  EXPECT_EQ(start(""), "error: Enter an installation label with at most 160 characters.");
  EXPECT_EQ(start("Lab"),
            "error: This Terminal CLI is already authorized. Disconnect it before authorizing "
            "another account.");
  EXPECT_TRUE(request_lines(cloud_).empty());
  // The stored token has done its part; while it stays, the start below would be refused too.
  ASSERT_TRUE(store_.remove(kTarget).ok());
  // 160 characters of two bytes each: the limit counts characters.
  long_label.resize(long_label.size() - 2);
  // Position 1 is just after the opening brace, so this is a success answer and not an error text.
  // The four outer spaces would bring the label to 164 characters, so it is trimmed before it is
  // counted.
  EXPECT_EQ(start("  " + long_label + "  ").find("\"requestId\""), 1u);
  EXPECT_EQ(request_lines(cloud_).at(0),
            "POST /api/v1/terminal-authorizations "
            R"({"app_version":"0.1.10","installation_label":")" +
                long_label + R"(","platform":"linux"})");
}

// `reply` is a fragment of JSON members that is spliced in after the path of the scripted reply.
// Its body is JSON inside a JSON string, hence the escaped quotes.
struct StartCase {
  const char* name;
  std::string reply;     // scripted reply to the create request: status, headers, body
  std::string expected;  // the answer, with REQ for the request id "r-1"
  bool opened;           // whether the opener was asked
};

TEST_F(Authorization, StartReadsTheCreateReplyBySnakeCaseKeysOnly) {
  const std::string page = cloud_.url() + "/approve?request=r-1";
  // Opens the body's string and object and closes both after `members`, so the quotes in `members`
  // must already be escaped.
  auto created = [&](const std::string& members) {
    return R"("status":201,"body":"{\"ok\":true,\"request_id\":\"r-1\",\"device_code\":\"d-1\",)" +
           members + "}\"";
  };
  auto result = [&](const std::string& url, int interval, bool opened) {
    return R"({"requestId":"r-1","verificationUrl":")" + url + R"(","intervalSeconds":)" +
           std::to_string(interval) + R"(,"state":"authorization_pending","browserOpened":)" +
           (opened ? "true" : "false") + "}";
  };
  // An interval below 2 is raised to 2, while 2 and 30 pass unchanged. A URL that may not be
  // opened does not fail the start: it is returned as it came, with browserOpened false. The
  // columns in the parse errors count within the reply's body: 102 is the last character of `-1`,
  // and 99 is the closing brace, where the missing request_id is noticed.
  const std::vector<StartCase> cases = {
      {"interval 0", created(R"(\"verification_uri_complete\":\")" + page +
                             R"(\",\"interval_seconds\":0)"),
       result(page, 2, true), true},
      {"interval 2", created(R"(\"verification_uri_complete\":\")" + page +
                             R"(\",\"interval_seconds\":2)"),
       result(page, 2, true), true},
      {"interval 30", created(R"(\"verification_uri_complete\":\")" + page +
                              R"(\",\"interval_seconds\":30)"),
       result(page, 30, true), true},
      {"a file URL is never opened",
       created(R"(\"verification_uri_complete\":\"file:///etc/passwd\",\"interval_seconds\":3)"),
       result("file:///etc/passwd", 3, false), false},
      {"a custom scheme is never opened",
       created(R"(\"verification_uri_complete\":\"halvion-x://run\",\"interval_seconds\":3)"),
       result("halvion-x://run", 3, false), false},
      {"an empty URL", created(R"(\"verification_uri_complete\":\"\",\"interval_seconds\":3)"),
       result("", 3, false), false},
      {"negative interval",
       created(R"(\"verification_uri_complete\":\"\",\"interval_seconds\":-1)"),
       "error: Cloud sync error: invalid value: integer `-1`, expected u64 at line 1 column 102",
       false},
      {"camelCase id",
       R"("status":200,"body":"{\"ok\":true,\"requestId\":\"r-1\",\"device_code\":\"d\",)"
       R"(\"verification_uri_complete\":\"\",\"interval_seconds\":3}")",
       "error: Cloud sync error: missing field `request_id` at line 1 column 99", false},
      {"ok false",
       R"("status":200,"body":"{\"ok\":false,\"request_id\":\"r\",\"device_code\":\"d\",)"
       R"(\"verification_uri_complete\":\"\",\"interval_seconds\":3}")",
       "error: The Backend did not create a usable Terminal CLI authorization request.", false},
      {"blank request id",
       R"("status":200,"body":"{\"ok\":true,\"request_id\":\" \",\"device_code\":\"d\",)"
       R"(\"verification_uri_complete\":\"\",\"interval_seconds\":3}")",
       "error: The Backend did not create a usable Terminal CLI authorization request.", false},
      {"300", R"("status":300,"body":"{\"error\":\"authorization_denied\"}")",
       "error: Terminal CLI authorization was denied in the Portal.", false},
      {"401 is only a refusal", R"("status":401,"body":"{\"error\":\"unauthorized\"}")",
       "error: Terminal CLI authorization failed with 401 Unauthorized: unauthorized", false},
  };
  for (const StartCase& c : cases) {
    // A start that succeeds leaves its request pending, and the next case would then be told that
    // one is already in progress.
    CloudCommandHarness harness;  // a slot of its own
    use_backend(harness);
    cloud_.script(R"({"path":"/api/v1/terminal-authorizations",)" + c.reply + "}");
    EXPECT_EQ(answer_text(harness.run(
                  cloud_installation_authorization_start(label("Lab"), harness.app()))),
              c.expected)
        << c.name;
    // Checks the opener itself as well as the answer's browserOpened flag, so a refused URL must
    // not have reached it.
    EXPECT_EQ(harness.opener().opened().size(), c.opened ? 1u : 0u) << c.name;
  }
}

// The opener's failure shows only as browserOpened false. The request stays pending, as the second
// start proves by being refused.
TEST_F(Authorization, StartSucceedsWhenTheBrowserCannotBeOpened) {
  harness_.opener().refuse();
  const std::string first = start();
  EXPECT_EQ(first, started(request_id_of(first), 5, false));
  EXPECT_EQ(start(), "error: A Terminal CLI authorization is already in progress.");
}

// `slot_kept` tells whether the request is still pending after the reply, which a second poll
// finds out.
struct PollCase {
  const char* name;
  std::string reply;  // scripted reply to the exchange request
  std::string expected;
  bool slot_kept;
};

TEST_F(Authorization, PollJudgesTheExchangeReplyByItsStatusFirst) {
  const std::string exchange = "/api/v1/terminal-authorizations/exchange";
  // An approved exchange reply whose token is `token` as it stands in the reply's JSON text.
  const auto approved_with_token = [](const std::string& token) {
    // The token passes through two layers of JSON: `\\t` here is `\t` in the reply's body and a
    // tab once that body is parsed.
    return R"("status":200,"body":"{\"ok\":true,\"access_token\":\")" + token + R"(\",)"
           R"(\"installation\":{\"id\":\"i\",\"installation_label\":\"L\",)"
           R"(\"platform\":\"linux\"},\"user\":{\"id\":\"u\",\"email\":\"e\"}}")";
  };
  const std::string unusable =
      "error: The authorization response did not include a usable installation token.";
  // Of these replies, only the denial ends the pending request; after the others the user can poll
  // again. A token made up of blanks is called unusable, while a control character inside one
  // fails the parse. Column 40 there is the closing quote of the token: 11 characters for
  // `{"ok":true,`, 15 for the key and its colon, and 14 for the quoted token with its line feed
  // written as two characters.
  const std::vector<PollCase> cases = {
      {"pending in capitals", R"("status":202,"body":"{\"ok\":true,\"status\":\"PENDING\"}")",
       "error: The Backend returned an invalid authorization progress response.", true},
      {"202 not ok", R"("status":202,"body":"{\"ok\":false,\"status\":\"pending\"}")",
       "error: The Backend returned an invalid authorization progress response.", true},
      {"202 empty", R"("status":202)",
       "error: Cloud sync error: EOF while parsing a value at line 1 column 0", true},
      {"200 in the waiting form", R"("status":200,"body":"{\"ok\":true,\"status\":\"pending\"}")",
       "error: Cloud sync error: missing field `accessToken` at line 1 column 30", true},
      {"200 with a blank token", approved_with_token(" "), unusable, true},
      {"200 with a token of tabs and line feeds", approved_with_token(R"(\\t\\r\\n\\t)"),
       unusable, true},
      {"200 with a line feed inside the token", approved_with_token(R"(t\\nX-Evil: 1)"),
       "error: Cloud sync error: invalid value: access token with a control character, expected "
       "a token without control characters at line 1 column 40", true},
      {"401", R"("status":401,"body":"{\"error\":\"unauthorized\"}")",
       "error: Terminal CLI authorization failed with 401 Unauthorized: unauthorized", true},
      {"500", R"("status":500,"body":"<html></html>")",
       "error: Terminal CLI authorization failed with 500 Internal Server Error.", true},
      {"403 denied", R"("status":403,"body":"{\"error\":\"authorization_denied\"}")",
       "error: Terminal CLI authorization was denied in the Portal.", false},
  };
  // Stands for a token from an earlier pairing. None of the replies may overwrite or remove it,
  // which is checked at the end of each case.
  CloudInstallationSecret earlier;
  earlier.access_token = "earlier-token";
  earlier.installation = {"inst-0", {}, {}, "Old", "linux", {}, {}, {}};
  ASSERT_TRUE(write_cloud_installation_secret(store_, earlier).ok());
  for (const PollCase& c : cases) {
    CloudCommandHarness harness;
    use_backend(harness);
    // The empty verification URL keeps the opener out of it; this start only serves to leave
    // request r-1 pending.
    cloud_.script(R"({"path":"/api/v1/terminal-authorizations","status":201,)"
                  R"("body":"{\"ok\":true,\"request_id\":\"r-1\",\"device_code\":\"d-1\",)"
                  R"(\"verification_uri_complete\":\"\",\"interval_seconds\":3}"})");
    // The stand-in knows no such request: a start needs no token check here.
    ASSERT_TRUE(store_.remove(kTarget).ok());
    // `{"requestId":"` is 14 characters long, so finding the id at 14 means that the start
    // succeeded with the scripted id.
    ASSERT_EQ(answer_text(harness.run(
                  cloud_installation_authorization_start(label("Lab"), harness.app())))
                  .find("r-1"),
              14u);
    // Goes back in only after the start, which refuses to run while a token is stored. The poll
    // has no such check.
    ASSERT_TRUE(write_cloud_installation_secret(store_, earlier).ok());
    cloud_.script(R"({"path":")" + exchange + R"(",)" + c.reply + "}");
    EXPECT_EQ(answer_text(harness.run(cloud_installation_authorization_poll(harness.app()))),
              c.expected)
        << c.name;
    // Scripts a plain pending reply for the second poll, which tells the two outcomes apart: a
    // kept request reaches this reply, a cleared one fails before sending.
    cloud_.script(R"({"path":")" + exchange +
                  R"(","status":202,"body":"{\"ok\":true,\"status\":\"pending\"}"})");
    const std::string again =
        answer_text(harness.run(cloud_installation_authorization_poll(harness.app())));
    // Pending even with a token stored; a cleared slot sends nothing more.
    EXPECT_EQ(again, c.slot_kept ? pending_status()
                                 : "error: No Terminal CLI authorization is in progress.")
        << c.name;
    // With the request cleared, the pending reply scripted above was not used; the reset keeps it
    // from answering the poll of a later case.
    if (!c.slot_kept) cloud_.reset();
    EXPECT_EQ(stored_token(), "earlier-token") << c.name;
  }
}

// The create reply is held back for a second, so the second start arrives while the first is still
// waiting. It must be refused already then, not only once the first has its answer.
TEST_F(Authorization, TwoConcurrentStartsCreateOneRequest) {
  cloud_.script(R"({"path":"/api/v1/terminal-authorizations","status":201,"stall_seconds":1,)"
                R"("body":"{\"ok\":true,\"request_id\":\"r-1\",\"device_code\":\"d-1\",)"
                R"(\"verification_uri_complete\":\"\",\"interval_seconds\":3}"})");
  auto first = harness_.start(cloud_installation_authorization_start(label("A"), harness_.app()));
  // Gives the first start time to claim the slot, well within the one-second stall; without the
  // pause either start could come first.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto second = harness_.start(cloud_installation_authorization_start(label("B"), harness_.app()));
  EXPECT_EQ(answer_text(second.get()),
            "error: A Terminal CLI authorization is already in progress.");
  EXPECT_EQ(answer_text(first.get()).find("\"requestId\":\"r-1\""), 1u);
  // The refused start must not have sent a request that nobody would then poll or cancel.
  EXPECT_EQ(request_lines(cloud_).size(), 1u);
}

// A refresh is sent with the first token and its reply is held back; meanwhile a new pairing
// replaces the token. The late reply belongs to the old token, so it must change neither the
// stored secret nor what the refresh answers.
TEST_F(Authorization, ARefreshOverlappingAPairingLeavesThePairingsToken) {
  auto code = [&] { return logged_text(cloud_.control("pairing-codes"), "code"); };
  auto pair = [&](std::string value) {
    return answer_text(harness_.run(
        cloud_installation_pair(CloudPairInstallationRequest{std::move(value)}, harness_.app())));
  };
  ASSERT_NE(pair(code()).find("\"paired\":true"), std::string::npos);
  const std::string first_token = stored_token();
  // The installation in this reply is named `Stale`, so its data can be recognised wherever it
  // turns up.
  cloud_.script(R"({"path":"/api/v1/installation/context","status":200,"stall_seconds":1,)"
                R"("body":"{\"ok\":true,\"user\":{\"id\":\"u\",\"email\":\"e\"},)"
                R"(\"installation\":{\"id\":\"stale\",\"installationLabel\":\"Stale\",)"
                R"(\"platform\":\"linux\"}}"})");
  auto refresh = harness_.start(cloud_installation_refresh(harness_.app()));
  // The refresh has to be under way before the second pairing starts, and the pairing has to
  // finish before the reply comes: 300 ms into a stall of one second leaves room for both.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string second = pair(code());
  const std::string second_token = stored_token();
  // Confirms that the second pairing really issued another token; otherwise the comparison after
  // the refresh would prove nothing.
  EXPECT_NE(second_token, first_token);
  const std::string refreshed = answer_text(refresh.get());
  EXPECT_EQ(refreshed.find("Stale"), std::string::npos) << refreshed;
  EXPECT_EQ(stored_token(), second_token);
  EXPECT_EQ(answer_text(harness_.run(cloud_installation_refresh(harness_.app()))).find("Stale"),
            std::string::npos);
}

}  // namespace
}  // namespace halvion
