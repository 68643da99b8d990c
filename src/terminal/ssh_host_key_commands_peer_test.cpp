// The host-key commands end to end: the real program through halvion-invoke, its database in
// a data folder of the test's own, the credentials' logins in the test session's keyring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "inventory/testing/inventory_invoke_fixture.h"
#include "inventory/testing/raw_login_entry.h"
#include "platform/secret_service_credential_store.h"
#include "terminal/ssh_host_key_store.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using testing::InvokeCall;

// Two different fingerprints that the parser accepts, so that a test can tell a replaced key from
// the one stored first.
constexpr char kKeyA[] = "SHA256:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
constexpr char kKeyB[] = "SHA256:ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8";

// The JSON is put together without escaping, so host and fingerprint must hold no quote or
// backslash. The spaces some tests pass go through as they are.
InvokeCall trust(const std::string& host, int port, const std::string& fingerprint) {
  return {"ssh_trust_host_key", R"({"host":")" + host + R"(","port":)" + std::to_string(port) +
                                    R"(,"fingerprint":")" + fingerprint + R"("})"};
}
InvokeCall get_key(const std::string& device_id) {
  return {"ssh_get_device_host_key", R"({"deviceId":")" + device_id + R"("})"};
}
InvokeCall remove_key(const std::string& device_id) {
  return {"ssh_remove_device_host_key", R"({"deviceId":")" + device_id + R"("})"};
}

// The status as the test driver hands it back: keys in byte order.
std::string untrusted(const std::string& device_id, const std::string& host, int port) {
  // The port is the one the key is looked up under, which can differ from the device's own: p22
  // below is added with 22 and expected with 2200. The hostname repeats the "host-" prefix that
  // add_device() writes, so the two must change together.
  return R"({"createdAt":null,"deviceId":")" + device_id +
         R"(","fingerprint":null,"host":")" + host + R"(","hostname":"host-)" + device_id +
         R"(","port":)" + std::to_string(port) + R"(,"trusted":false,"updatedAt":null})";
}
// Same key order as untrusted(), with text in place of the three nulls. The comparison is exact,
// so this suits only entries whose times the test has set itself.
std::string trusted(const std::string& device_id, const std::string& host, int port,
                    const std::string& fingerprint, const std::string& created,
                    const std::string& updated) {
  return R"({"createdAt":")" + created + R"(","deviceId":")" + device_id +
         R"(","fingerprint":")" + fingerprint + R"(","host":")" + host +
         R"(","hostname":"host-)" + device_id + R"(","port":)" + std::to_string(port) +
         R"(,"trusted":true,"updatedAt":")" + updated + R"("})";
}

// Fills the two places a status depends on: rows in the database through run_sql(), and login
// payloads in the keyring through store_. A credential row and its keyring entry are tied only by
// the text "Ferrow/ssh/" plus the id.
class HostKeyCommands : public testing::InventoryInvokeTest {
 protected:
  // Writes the row alone. Its secret_ref names a keyring entry that only add_login() creates,
  // which is how a test gets a credential without a secret.
  void add_credential(const std::string& id) {
    run_sql("INSERT INTO credentials (id, label, auth_type, secret_ref, source) VALUES ('" + id +
            "', 'Label', 'stored-password', 'Ferrow/ssh/" + id + "', 'user')");
  }
  // The payload goes to the keyring raw, so a test can also store one that is no valid login, such
  // as the empty text of "unreadable".
  void add_login(const std::string& id, const std::string& blob) {
    add_credential(id);
    testing::write_raw_login_entry(store_, "Ferrow/ssh/" + id, blob);
    targets_.push_back("Ferrow/ssh/" + id);
  }
  // `credential` is SQL: NULL or a quoted id.
  void add_device(const std::string& id, const std::string& ip, int port,
                  const std::string& credential, const std::string& protocol = "ssh") {
    run_sql("INSERT INTO devices (id, hostname, management_ip, connection_protocol, "
            "connection_port, vendor, model, role, location, os, uptime, status, device_group, "
            "credential_id) VALUES ('" + id + "', 'host-" + id + "', '" + ip + "', '" + protocol +
            "', " + std::to_string(port) + ", 'v', '-', '-', '-', '-', '-', 'online', 'g', " +
            credential + ")");
  }
  void TearDown() override {
    // The keyring is not part of the test's data folder, so entries left here could meet a later
    // test that uses the same id. A failed removal is ignored and does not fail the test.
    for (const std::string& target : targets_) (void)store_.remove(target);
  }

  SecretServiceCredentialStore store_;
  std::vector<std::string> targets_;
};

TEST_F(HostKeyCommands, TrustKeepsTheFirstTimeAndRenewsTheUpdate) {
  add_device("dev", "10.0.0.5", 2222, "NULL");
  EXPECT_EQ(invoke({get_key("dev"), trust("10.0.0.5", 2222, kKeyA)}),
            (std::vector<InvokeAnswer>{answered(untrusted("dev", "10.0.0.5", 2222)),
                                       answered("null")}));
  // CURRENT_TIMESTAMP counts whole seconds, so two trusts in quick succession could carry the same
  // time. Moving both times to 2001 lets the second trust show which of them it renews.
  run_sql("UPDATE ssh_host_keys SET created_at = '2001-02-03 04:05:06', "
          "updated_at = '2001-02-03 04:05:06'");
  EXPECT_EQ(invoke({get_key("dev")}),
            std::vector<InvokeAnswer>{answered(trusted("dev", "10.0.0.5", 2222, kKeyA,
                                                       "2001-02-03 04:05:06",
                                                       "2001-02-03 04:05:06"))});

  EXPECT_EQ(invoke({trust("10.0.0.5", 2222, kKeyB)}), std::vector<InvokeAnswer>{answered("null")});
  // The new updated_at is not known beforehand, so the query compares it: texts of this form sort
  // by time, and a later one gives 1. The single expected row also shows that the second trust
  // changed the entry and added none.
  const std::vector<std::string> stored =
      rows("SELECT host, port, fingerprint, created_at, updated_at > '2001-02-03 04:05:06' "
           "FROM ssh_host_keys");
  EXPECT_EQ(stored, std::vector<std::string>{"10.0.0.5|2222|" + std::string(kKeyB) +
                                             "|2001-02-03 04:05:06|1"});
}

TEST_F(HostKeyCommands, TrustStoresWhatItIsGivenOnlyForAValidFingerprint) {
  // The first call passes because only the fingerprint is checked. Of the refused texts, the
  // second has Base64 padding; the third, where kKeyA + 7 skips "SHA256:", differs only in its
  // lower-case prefix; the fourth has the algorithm " SHA256", blank included. The last is well
  // formed, since 86 characters of 6 bits are 64 bytes and 4 spare zero bits, and fails only for
  // being SHA-512.
  EXPECT_EQ(invoke({
                trust(" h ", 0, kKeyA),
                trust("10.0.0.6", 22, std::string(kKeyA) + "="),
                trust("10.0.0.6", 22, std::string("sha256:") + (kKeyA + 7)),
                trust("10.0.0.6", 22, std::string(" ") + kKeyA),
                trust("10.0.0.6", 22, "SHA512:" + std::string(86, 'A')),
            }),
            (std::vector<InvokeAnswer>{
                answered("null"),
                failed("Invalid SSH host key fingerprint: padding is not allowed"),
                failed("Invalid SSH host key fingerprint: unknown algorithm"),
                failed("Invalid SSH host key fingerprint: unknown algorithm"),
                failed("SSH host key fingerprint must use SHA256."),
            }));
  // One row: the refused calls wrote nothing, and the blanks around the host and port 0 were kept.
  EXPECT_EQ(rows("SELECT host, port, fingerprint FROM ssh_host_keys"),
            std::vector<std::string>{" h |0|" + std::string(kKeyA)});
}

// With a login on port 2200, a device on 2222 stays at 2222, while one on 22 moves to 2200.
TEST_F(HostKeyCommands, TheKeyIsStoredUnderTheDevicePortOrItsLoginsPortFor22) {
  add_login("with-port", R"({"username":"u","password":"p","port":2200})");
  add_login("without-port", R"({"username":"u","password":"p","port":null})");
  add_login("unreadable", "");
  add_credential("no-secret");
  add_credential("  ");
  // The cases from no-port to no-secret all end at 22, each for its own reason: a null port in the
  // login, an id for which no credential is added here, no credential at all, a blank id even
  // though a row has it, and a row without a keyring entry. None of these is a failure; the empty
  // payload is.
  struct Case {
    const char* device;
    int device_port;
    const char* credential;
    InvokeAnswer status;
  } cases[] = {
      {"p2222", 2222, "'with-port'", answered(untrusted("p2222", "10.1.0.1", 2222))},
      {"p22", 22, "'with-port'", answered(untrusted("p22", "10.1.0.1", 2200))},
      {"no-port", 22, "'without-port'", answered(untrusted("no-port", "10.1.0.1", 22))},
      {"ask", 22, "'ask-at-connect'", answered(untrusted("ask", "10.1.0.1", 22))},
      {"none", 22, "NULL", answered(untrusted("none", "10.1.0.1", 22))},
      {"blank", 22, "'  '", answered(untrusted("blank", "10.1.0.1", 22))},
      {"no-secret", 22, "'no-secret'", answered(untrusted("no-secret", "10.1.0.1", 22))},
      // The login's port is not used, but its failure is still the answer.
      {"bad-2222", 2222, "'unreadable'",
       failed("Stored credential payload is empty: Ferrow/ssh/unreadable")},
  };
  std::vector<InvokeCall> calls;
  std::vector<InvokeAnswer> expected;
  // The devices share one address, so the port alone decides which entry each of them sees. Calls
  // and expected answers grow in step because they are compared by position.
  for (const Case& c : cases) {
    add_device(c.device, "10.1.0.1", c.device_port, c.credential);
    calls.push_back(get_key(c.device));
    expected.push_back(c.status);
  }
  EXPECT_EQ(invoke(calls), expected);

  // Trusted under 2200: the device on 22 with that login sees it, the others do not; the
  // trust belongs to the address, so a device added later with the same address shares it.
  add_device("later", "10.1.0.1", 2200, "NULL");
  const auto answers = invoke({trust("10.1.0.1", 2200, kKeyA), get_key("p22"), get_key("later"),
                               get_key("p2222")});
  // The answers are read by index below, so a list of another length has to end the test here.
  ASSERT_EQ(answers.size(), 4u);
  // Only the flag is searched for: the entry's times come from the clock and are not known here.
  EXPECT_NE(answers[1].text.find(R"("trusted":true)"), std::string::npos) << answers[1];
  EXPECT_NE(answers[2].text.find(R"("trusted":true)"), std::string::npos) << answers[2];
  EXPECT_EQ(answers[3], answered(untrusted("p2222", "10.1.0.1", 2222)));
}

TEST_F(HostKeyCommands, TheLabProfilesPortCountsOnlyWhenItsOptInIsOn) {
  add_credential("lab-nokia");
  add_device("lab", "10.2.0.1", 22, "'lab-nokia'");
  // The program inherits this test's environment.
  ASSERT_EQ(setenv("FERROW_CREDENTIAL_LAB_NOKIA_PORT", "2022", 1), 0);
  // The port variable alone changes nothing. The same call gives 2022 once the opt-in is set too.
  EXPECT_EQ(invoke("ssh_get_device_host_key", R"({"deviceId":"lab"})"),
            answered(untrusted("lab", "10.2.0.1", 22)));
  ASSERT_EQ(setenv("FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK", "1", 1), 0);
  const InvokeAnswer on = invoke("ssh_get_device_host_key", R"({"deviceId":"lab"})");
  // With the opt-in on, a value that is no number fails the command and does not fall back to 22.
  ASSERT_EQ(setenv("FERROW_CREDENTIAL_LAB_NOKIA_PORT", "port", 1), 0);
  const InvokeAnswer bad_port = invoke("ssh_get_device_host_key", R"({"deviceId":"lab"})");
  // The variables belong to the test process, so later tests and the programs they start would
  // inherit them.
  unsetenv("FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK");
  unsetenv("FERROW_CREDENTIAL_LAB_NOKIA_PORT");
  EXPECT_EQ(on, answered(untrusted("lab", "10.2.0.1", 2022)));
  EXPECT_EQ(bad_port, failed("Invalid SSH credential port for FERROW_CREDENTIAL_LAB_NOKIA"));
}

TEST_F(HostKeyCommands, RemovalForgetsTheKeyOnceAndRefusesTelnetAndUnknownDevices) {
  add_login("with-port", R"({"username":"u","password":"p","port":2200})");
  add_device("dev", "10.3.0.1", 22, "'with-port'");
  add_device("tel", "10.3.0.1", 23, "NULL", "telnet");
  // The protocol's case matters: "SSH" in capitals gets the same refusal as "telnet".
  add_device("upper", "10.3.0.1", 22, "NULL", "SSH");
  // Both keys are stored before anything is removed: A under 2200, the port of dev's login, and B
  // under 22. The first removal takes the entry under 2200. The second finds none there and fails,
  // without turning to the entry under 22.
  EXPECT_EQ(invoke({trust("10.3.0.1", 2200, kKeyA), trust("10.3.0.1", 22, kKeyB),
                    remove_key("dev"), remove_key("dev"), get_key("tel"), remove_key("tel"),
                    get_key("upper"), get_key("missing"), remove_key("missing")}),
            (std::vector<InvokeAnswer>{
                answered("null"), answered("null"), answered("null"),
                failed("Trusted host key not found."),
                failed("Telnet devices do not use SSH host keys."),
                failed("Telnet devices do not use SSH host keys."),
                failed("Telnet devices do not use SSH host keys."),
                failed("Device not found."), failed("Device not found.")}));
  // Only the entry under the effective port went.
  EXPECT_EQ(rows("SELECT host, port FROM ssh_host_keys"),
            std::vector<std::string>{"10.3.0.1|22"});
}

TEST_F(HostKeyCommands, AStoredTextThatDoesNotParseIsShownButFailsTheLookup) {
  add_device("dev", "10.4.0.1", 22, "NULL");
  const std::string sha512 = "SHA512:" + std::string(86, 'A');
  // Written by SQL because ssh_host_key_trust() refuses a SHA-512 text. The second row is a valid
  // entry, for the lookup that succeeds below.
  run_sql("INSERT INTO ssh_host_keys (host, port, fingerprint, created_at, updated_at) VALUES "
          "('10.4.0.1', 22, '" + sha512 + "', 't1', 't2'), "
          "('10.4.0.2', 22, '" + std::string(kKeyA) + "', 't1', 't2')");
  EXPECT_EQ(invoke("ssh_get_device_host_key", R"({"deviceId":"dev"})"),
            answered(trusted("dev", "10.4.0.1", 22, sha512, "t1", "t2")));

  // The lookup is called directly, on a connection of the test's own, because the command above
  // shows the text without parsing it.
  SqliteConnection connection = db();
  auto refused = ssh_host_key_lookup(connection, "10.4.0.1", 22);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "SSH host key fingerprint must use SHA256.");
  auto found = ssh_host_key_lookup(connection, "10.4.0.2", 22);
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(ssh_host_key_fingerprint_text(**found), kKeyA);
  // Same host, other port: an address with nothing trusted is a success without a value, unlike
  // the failure above.
  auto none = ssh_host_key_lookup(connection, "10.4.0.2", 23);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace halvion
