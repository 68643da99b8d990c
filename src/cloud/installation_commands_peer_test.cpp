// The installation commands end to end: the real program through halvion-invoke, its database
// in a data folder of the test's own, the installation secret in the gnome-keyring of the test
// session (label peer). Secrets and damaged entries are put into the keyring directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cloud/installation_secret.h"
#include "inventory/testing/inventory_invoke_fixture.h"
#include "platform/secret_service_credential_store.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using testing::InvokeCall;

// Written out as a literal instead of using the header's constant, so the fixture looks up the
// entry by its stored name. Were the program to use another name, the checks that expect a stored
// secret would fail.
constexpr char kTarget[] = "Ferrow/cloud/installation";
// The two escaped bytes are the UTF-8 form of one accented letter, so the token also carries
// non-ASCII text through the keyring. The leak check searches for the plain ASCII tail, which
// reads the same whether or not JSON escapes that letter.
constexpr char kToken[] = "tok-\xC3\xA9-never-shown";

// The status as the test driver hands it back (keys in byte order).
std::string status(const std::string& url, const std::string& installation_user_state) {
  // The backendUrl key sorts before the keys in both fragments below, so the URL can be put in
  // front and the rest appended as one fixed piece.
  return R"({"backendUrl":")" + url + R"(",)" + installation_user_state + "}";
}
const std::string kDisconnected =
    R"("installation":null,"paired":false,"state":"disconnected","user":null)";
// The nulls are the fields that paired_secret leaves unset, so the two must be changed together.
const std::string kPairedNoUser =
    R"("installation":{"appVersion":null,"defaultWorkspaceId":"ws-1","defaultWorkspaceName":null,)"
    R"("id":"inst-1","installationLabel":"Lab desk","lastSeenAt":null,"platform":"linux",)"
    R"("revokedAt":null},"paired":true,"state":"paired","user":null)";

CloudInstallationSecret paired_secret() {
  CloudInstallationSecret secret;
  secret.access_token = kToken;
  secret.installation.id = "inst-1";
  secret.installation.default_workspace_id = "ws-1";
  secret.installation.installation_label = "Lab desk";
  secret.installation.platform = "linux";
  return secret;
}

// The URL is pasted into the JSON text unescaped. A caller can therefore pass JSON escapes for the
// program to decode, but a bare quote or backslash would break the arguments.
InvokeCall config_set(const std::string& url) {
  return {"cloud_config_set", R"({"request":{"backendUrl":")" + url + R"("}})"};
}

class InstallationCommands : public testing::InventoryInvokeTest {
 protected:
  // The keyring belongs to the session and outlives a test, unlike the database, so a leftover
  // entry is removed first. The result is dropped because there may be nothing to remove.
  void SetUp() override { (void)store_.remove(kTarget); }
  void TearDown() override { (void)store_.remove(kTarget); }

  void store_secret() {
    ASSERT_TRUE(write_cloud_installation_secret(store_, paired_secret()).ok());
  }
  // Bypasses the secret's own writer, which could store nothing but a well-formed record. A failed
  // ASSERT leaves just this helper, and the test goes on.
  void store_raw(std::string_view blob) {
    GenericCredential credential;
    credential.target = kTarget;
    credential.comment = "Halvion Cloud installation token";
    credential.blob = SecretString(blob);
    ASSERT_TRUE(store_.write(credential).ok());
  }
  // Reads without parsing, so a damaged entry counts as stored. A store failure looks the same as
  // a missing entry.
  bool secret_stored() { return store_.read(kTarget).ok(); }

  // Five Work Sessions, all last updated in 2020: three bound (Active, Completed, Archived),
  // one bound with an empty back-end id, one never synced.
  void add_work_sessions() {
    // The old fixed date makes a later write of updated_at visible. The row ws-e has an empty
    // back-end id, which SQL does not treat as NULL, so it counts as bound; ws-l has a real NULL
    // and does not.
    run_sql(
        "INSERT INTO work_sessions (id, session_type, reference, status, active_started_at, "
        "backend_work_session_id, sync_enabled, cloud_sync_status, cloud_workspace_id, "
        "updated_at) VALUES "
        "('ws-a', 'Troubleshooting', 'A', 'Active', '2020-01-01 00:00:00', 'cws-a', 1, "
        "'synced', 'w1', '2020-01-01 00:00:00'), "
        "('ws-c', 'Troubleshooting', 'C', 'Completed', NULL, 'cws-c', 1, 'synced', 'w1', "
        "'2020-01-01 00:00:00'), "
        "('ws-r', 'Troubleshooting', 'R', 'Archived', NULL, 'cws-r', 1, 'synced', 'w1', "
        "'2020-01-01 00:00:00'), "
        "('ws-e', 'Troubleshooting', 'E', 'Paused', NULL, '', 1, 'synced', NULL, "
        "'2020-01-01 00:00:00'), "
        "('ws-l', 'Troubleshooting', 'L', 'Paused', NULL, NULL, 1, 'local', NULL, "
        "'2020-01-01 00:00:00')");
  }
  // id|sync_enabled|cloud_sync_status|backend id|workspace|updated in 2020
  std::vector<std::string> work_session_marks() {
    // The last column is 1 while updated_at still holds the inserted date and 0 once a marking has
    // replaced it. Sorting by id gives the order a, c, e, l, r used in both lists below.
    return rows(
        "SELECT id, sync_enabled, cloud_sync_status, backend_work_session_id, "
        "cloud_workspace_id, updated_at = '2020-01-01 00:00:00' FROM work_sessions ORDER BY id");
  }
  const std::vector<std::string> kUnmarked = {
      "ws-a|1|synced|cws-a|w1|1", "ws-c|1|synced|cws-c|w1|1", "ws-e|1|synced||NULL|1",
      "ws-l|1|local|NULL|NULL|1", "ws-r|1|synced|cws-r|w1|1"};
  // Compared with kUnmarked, ws-l is identical and the other rows change in sync flag, status and
  // date. Their back-end ids and workspaces stay.
  const std::vector<std::string> kMarked = {
      "ws-a|0|reauthorization_required|cws-a|w1|0", "ws-c|0|reauthorization_required|cws-c|w1|0",
      "ws-e|0|reauthorization_required||NULL|0", "ws-l|1|local|NULL|NULL|1",
      "ws-r|0|reauthorization_required|cws-r|w1|0"};

  SecretServiceCredentialStore store_;
};

TEST_F(InstallationCommands, AnswerTheDefaultUrlAndDisconnectedWhenNothingIsStored) {
  const std::string answer = status("https://cloud.halvion.example", kDisconnected);
  EXPECT_EQ(invoke({{"cloud_installation_status"}, {"cloud_config_get"}}),
            (std::vector<InvokeAnswer>{answered(answer), answered(answer)}));
}

TEST_F(InstallationCommands, ShowWhatTheStoredSecretSaysButNeverItsToken) {
  store_secret();
  // Both commands run in this order on one database and keyring. The blanks and the three trailing
  // slashes are dropped from the URL, and plain http passes because the host is 127.0.0.1.
  const std::vector<InvokeAnswer> answers =
      invoke({{"cloud_installation_status"}, config_set(" http://127.0.0.1:8787/// ")});
  EXPECT_EQ(answers, (std::vector<InvokeAnswer>{
                         answered(status("https://cloud.halvion.example", kPairedNoUser)),
                         // A new back end ends the link: that token was never its own.
                         answered(status("http://127.0.0.1:8787", kDisconnected))}));
  for (const InvokeAnswer& answer : answers) {
    EXPECT_EQ(answer.text.find("never-shown"), std::string::npos);
  }
}

TEST_F(InstallationCommands, FailEveryStatusOnADamagedSecretButDisconnect) {
  // The parser takes the leading n for the start of null and meets o where u should follow, hence
  // the complaint about column 2.
  store_raw("not json");
  const std::string invalid =
      "Stored credential payload is invalid: expected ident at line 1 column 2";
  // Disconnecting deletes the entry without parsing it, which makes it the way out of a damaged
  // secret. The status after it finds nothing stored and succeeds again.
  EXPECT_EQ(invoke({{"cloud_installation_status"},
                    {"cloud_config_get"},
                    // The same URL keeps the entry: stored, then the status fails.
                    config_set("https://cloud.halvion.example/"),
                    {"cloud_installation_disconnect"},
                    {"cloud_installation_status"}}),
            (std::vector<InvokeAnswer>{
                failed(invalid), failed(invalid), failed(invalid),
                answered(status("https://cloud.halvion.example", kDisconnected)),
                answered(status("https://cloud.halvion.example", kDisconnected))}));
  // The setting was written although config_set answered with a failure, and it was written
  // without the trailing slash.
  EXPECT_EQ(rows("SELECT value FROM app_settings WHERE key = 'cloud.backend_url'"),
            std::vector<std::string>{"https://cloud.halvion.example"});
}

TEST_F(InstallationCommands, DisconnectMarksOnlyBoundWorkSessionsEvenWithNothingStored) {
  add_work_sessions();
  // No secret was stored, yet the rows are marked: the marking depends on the back-end ids alone.
  EXPECT_EQ(invoke("cloud_installation_disconnect"),
            answered(status("https://cloud.halvion.example", kDisconnected)));
  EXPECT_EQ(work_session_marks(), kMarked);
}

TEST_F(InstallationCommands, DisconnectDeletesTheSecretAfterMarking) {
  add_work_sessions();
  store_secret();
  EXPECT_EQ(invoke("cloud_installation_disconnect"),
            answered(status("https://cloud.halvion.example", kDisconnected)));
  EXPECT_FALSE(secret_stored());
  EXPECT_EQ(work_session_marks(), kMarked);
}

TEST_F(InstallationCommands, DisconnectKeepsTheSecretWhenMarkingFails) {
  add_work_sessions();
  store_secret();
  // The trigger aborts the marking UPDATE, and SQLite then undoes whatever that statement had
  // changed. Its message comes back behind the database error prefix.
  run_sql("CREATE TRIGGER refuse_mark BEFORE UPDATE ON work_sessions "
          "WHEN NEW.cloud_sync_status = 'reauthorization_required' "
          "BEGIN SELECT RAISE(ABORT, 'marking refused'); END");
  // Setting another URL ends the link through the same marking, so it fails with the same text.
  EXPECT_EQ(invoke({{"cloud_installation_disconnect"}, config_set("https://other.example.net")}),
            (std::vector<InvokeAnswer>{failed("Inventory database error: marking refused"),
                                       failed("Inventory database error: marking refused")}));
  EXPECT_TRUE(secret_stored());
  // No row at all: the failed ending of the link came before the new URL was stored, so the old
  // back end stays in effect with its token.
  EXPECT_EQ(rows("SELECT value FROM app_settings WHERE key = 'cloud.backend_url'"),
            std::vector<std::string>{});
}

TEST_F(InstallationCommands, KeepTheLinkForTheSameUrlAndEndItForAnother) {
  add_work_sessions();
  store_secret();
  // The first URL equals the default once its slashes are dropped, so the link stays. The other
  // three are refused before the link is touched. The last one decodes to a space, a tab and a
  // no-break space, which trimming reduces to nothing.
  EXPECT_EQ(invoke({config_set("https://cloud.halvion.example//"),
                    config_set("http://cloud.example.com"), config_set("ftp://x"),
                    config_set(" \\t\\u00a0")}),
            (std::vector<InvokeAnswer>{
                answered(status("https://cloud.halvion.example", kPairedNoUser)),
                failed("Backend URL must start with https:// unless its host is localhost, "
                       "127.0.0.1 or [::1]."),
                failed("Backend URL must start with http:// or https://."),
                failed("Backend URL is required.")}));
  EXPECT_TRUE(secret_stored());
  EXPECT_EQ(work_session_marks(), kUnmarked);

  // A damaged entry ends with the link too.
  store_raw("{");
  // Only the trailing slash goes; the path /base remains part of the stored URL.
  EXPECT_EQ(invoke(config_set("https://other.example.net/base/").cmd,
                   config_set("https://other.example.net/base/").args_json),
            answered(status("https://other.example.net/base", kDisconnected)));
  EXPECT_FALSE(secret_stored());
  EXPECT_EQ(work_session_marks(), kMarked);
}

TEST_F(InstallationCommands, ConfigSetReportsTheDatabaseBeforeTheUrl) {
  // The data folder's place is taken by a file: the database cannot be opened.
  std::filesystem::create_directories(testing::invoke_data_home(dir()));
  // A plain file with the name of the app's data folder makes creating that folder fail.
  std::ofstream(testing::invoke_data_home(dir()) / "com.ferrow.app") << "x";
  // This URL would be refused on its own, so an answer about the folder shows that the database is
  // opened before the URL is checked.
  const InvokeAnswer answer = invoke(config_set("ftp://x").cmd, config_set("ftp://x").args_json);
  EXPECT_FALSE(answer.ok);
  // Searching backwards from position 0 tests for a prefix; the system's own wording after it is
  // left open.
  EXPECT_EQ(answer.text.rfind("Could not create app data directory: ", 0), 0u) << answer.text;
}

}  // namespace
}  // namespace halvion
