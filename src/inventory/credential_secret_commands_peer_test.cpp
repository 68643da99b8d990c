// The secret commands end to end: the real program through halvion-invoke, its database in a
// data folder of the test's own, its secrets in the gnome-keyring of the test session (label
// peer). Entries the commands would never write are put into the keyring directly.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "inventory/credential_manager.h"
#include "inventory/testing/inventory_invoke_fixture.h"
#include "inventory/testing/raw_login_entry.h"
#include "platform/scratch_keyring_collection.h"
#include "platform/secret_service_credential_store.h"
#include "records/credential_records.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using testing::InvokeCall;

// The answer as the test driver hands it back (its keys in byte order; the record's own key
// order is the records' business).
std::string status(const std::string& id, bool available) {
  return std::string(R"({"available":)") + (available ? "true" : "false") +
         R"(,"credentialId":")" + id + R"(","source":"windows-credential-manager",)" +
         R"("target":"Ferrow/ssh/)" + id + R"("})";
}

InvokeCall status_call(const std::string& id) {
  return {"credential_secret_status", R"({"credentialId":")" + id + R"("})"};
}
InvokeCall remove_call(const std::string& id) {
  return {"credential_remove_secret", R"({"credentialId":")" + id + R"("})"};
}
InvokeCall store_call(std::string args_json) {
  return {"credential_store_secret", std::move(args_json)};
}

class SecretCommands : public testing::InventoryInvokeTest {
 protected:
  // A database with a user credential row for each id (the built-in "ask-at-connect" row is
  // seeded when the file is set up); the secrets of those ids are removed again at the end.
  void add_credentials(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
      run_sql("INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
              "VALUES ('" + id + "', 'Label', 'stored-password', 'Ferrow/ssh/" + id +
              "', 'user')");
      targets_.push_back("Ferrow/ssh/" + id);
    }
  }
  void TearDown() override {
    for (const std::string& target : targets_) (void)store_.remove(target);
  }

  // The stored login as "user / password / port", "no secret", or the read's error.
  std::string stored_login(const std::string& id) {
    auto read = credential_manager_read_secret<StoredCredentialSecret>(store_, "Ferrow/ssh/" + id);
    if (!read.ok()) return read.error();
    if (!read->has_value()) return "no secret";
    const StoredCredentialSecret& login = **read;
    return login.username + " / " + std::string(login.password.view()) + " / " +
           ((login.port) ? std::to_string(*login.port) : "no port");
  }

  SecretServiceCredentialStore store_;
  std::vector<std::string> targets_;
};

TEST_F(SecretCommands, StoresReplacesAndRemovesTheLoginOfACredential) {
  add_credentials({"cmd-life"});
  EXPECT_EQ(invoke({status_call("cmd-life"),
                    store_call(R"({"credentialId":"cmd-life","username":" admin\t",)"
                               R"("password":"  pass word ","port":2222})"),
                    status_call("cmd-life")}),
            (std::vector<InvokeAnswer>{answered(status("cmd-life", false)),
                                       answered(status("cmd-life", true)),
                                       answered(status("cmd-life", true))}));
  // The user name without its blanks, the password exactly as typed.
  EXPECT_EQ(stored_login("cmd-life"), "admin /   pass word  / 2222");

  // Stored again: the one entry holds the second login.
  EXPECT_EQ(invoke({store_call(
                R"({"credentialId":"cmd-life","username":"root","password":"second","port":22})")}),
            std::vector<InvokeAnswer>{answered(status("cmd-life", true))});
  EXPECT_EQ(stored_login("cmd-life"), "root / second / 22");

  // Removed twice: the second removal of nothing is no error either.
  EXPECT_EQ(invoke({remove_call("cmd-life"), remove_call("cmd-life"), status_call("cmd-life")}),
            (std::vector<InvokeAnswer>{answered(status("cmd-life", false)),
                                       answered(status("cmd-life", false)),
                                       answered(status("cmd-life", false))}));
  EXPECT_EQ(stored_login("cmd-life"), "no secret");
}

TEST_F(SecretCommands, StoreChecksTheCredentialThenTheLoginInOrder) {
  // A row whose id is blank exists only where something outside the program made it.
  add_credentials({"cmd-order", "cmd-blanks", "  "});
  EXPECT_EQ(
      invoke({
          // No row: refused before any other check, however bad the rest is.
          store_call(R"({"credentialId":"cmd-none","username":"","password":"","port":0})"),
          store_call(R"({"credentialId":"","username":"u","password":"p","port":22})"),
          store_call(R"({"credentialId":"Cmd-order","username":"u","password":"p","port":22})"),
          // The row exists, the id cannot hold a secret.
          store_call(R"({"credentialId":"ask-at-connect","username":"","password":"","port":0})"),
          store_call(R"({"credentialId":"  ","username":"u","password":"p","port":22})"),
          store_call(R"({"credentialId":"cmd-order","username":" \t ","password":"","port":0})"),
          store_call(R"({"credentialId":"cmd-order","username":"u","password":"","port":0})"),
          store_call(R"({"credentialId":"cmd-order","username":"u","password":"p","port":0})"),
          status_call("cmd-order"),
          // A password of blanks is a password.
          store_call(R"({"credentialId":"cmd-blanks","username":"u","password":"   ","port":1})"),
          remove_call("cmd-none"),
          status_call("cmd-none"),
      }),
      (std::vector<InvokeAnswer>{
          failed("Credential not found."),
          failed("Credential not found."),
          failed("Credential not found."),
          failed("Credential id cannot be stored securely."),
          failed("Credential id cannot be stored securely."),
          failed("SSH username is required."),
          failed("SSH password is required."),
          failed("SSH port must be greater than zero."),
          answered(status("cmd-order", false)),
          answered(status("cmd-blanks", true)),
          failed("Credential not found."),
          failed("Credential not found."),
      }));
  EXPECT_EQ(stored_login("cmd-order"), "no secret");
  EXPECT_EQ(stored_login("cmd-blanks"), "u /     / 1");
}

TEST_F(SecretCommands, AnEntryThatIsNotALoginFailsTheStatusAndCanStillBeRemoved) {
  add_credentials({"cmd-bad"});
  struct Case {
    const char* blob;
    InvokeAnswer status;
  } cases[] = {
      {"", failed("Stored credential payload is empty: Ferrow/ssh/cmd-bad")},
      {R"({"username":"u","port":22})",
       failed("Stored credential payload is invalid: missing field `password` at line 1 column "
              "26")},
      {R"({"username":"u","password":"p"} x)",
       failed("Stored credential payload is invalid: trailing characters at line 1 column 33")},
      // Written by an older version without a port: a login, read back without one.
      {R"({"username":"u","password":"p","port":null})", answered(status("cmd-bad", true))},
  };
  for (const Case& c : cases) {
    testing::write_raw_login_entry(store_, "Ferrow/ssh/cmd-bad", c.blob);
    if (std::string_view(c.blob).find("null") != std::string_view::npos) {
      EXPECT_EQ(stored_login("cmd-bad"), "u / p / no port");
    }
    EXPECT_EQ(invoke({status_call("cmd-bad"), remove_call("cmd-bad")}),
              (std::vector<InvokeAnswer>{c.status, answered(status("cmd-bad", false))}))
        << c.blob;
    EXPECT_EQ(stored_login("cmd-bad"), "no secret") << c.blob;
  }
}

TEST_F(SecretCommands, ALockedKeyringIsAReadFailureNotAMissingSecret) {
  add_credentials({"cmd-locked"});
  auto collection = ScratchKeyringCollection::create("Halvion locked command test");
  ASSERT_TRUE(collection.ok()) << collection.error();
  SecretServiceCredentialStore scratch(collection->path());
  testing::write_raw_login_entry(scratch, "Ferrow/ssh/cmd-locked",
                                 R"({"username":"u","password":"p","port":22})");
  ASSERT_TRUE(collection->lock().ok());

  EXPECT_EQ(invoke({status_call("cmd-locked"), remove_call("cmd-locked")}),
            (std::vector<InvokeAnswer>{
                failed("Desktop keyring read failed for Ferrow/ssh/cmd-locked: 5"),
                failed("Desktop keyring delete failed for Ferrow/ssh/cmd-locked: 5")}));

  ASSERT_TRUE(collection->unlock().ok());
  EXPECT_EQ(invoke({status_call("cmd-locked")}),
            std::vector<InvokeAnswer>{answered(status("cmd-locked", true))});
}

}  // namespace
}  // namespace halvion
