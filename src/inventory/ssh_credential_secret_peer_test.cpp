// The SSH login operations against the gnome-keyring of the test session (label peer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "inventory/ssh_credential_secret.h"
#include "inventory/ssh_login_resolution.h"
#include "inventory/testing/raw_login_entry.h"
#include "platform/secret_service_credential_store.h"
#include "records/credential_records.h"

namespace halvion {
namespace {

using testing::write_raw_login_entry;

// Flattens a result into one string, so that a single comparison covers either the error text or
// all three login fields, as in "stored / pw / 22".
std::string describe(const Result<ResolvedSshCredential>& login) {
  if (!login.ok()) return login.error();
  return login->username + " / " + std::string(login->password.view()) + " / " +
         std::to_string(login->port);
}

// The inputs differ in where their blanks sit: the user name loses its space and tab, while the
// two leading blanks of the password must survive into the payload.
TEST(SshCredentialSecret, StoresTheLoginAsCompactJsonUnderItsTarget) {
  SecretServiceCredentialStore store;
  ASSERT_TRUE(
      ssh_credential_secret_write(store, "peer-core", " admin\t", "  pass word", 2222).ok());
  // Reads the entry directly from the store, so the comment and the exact bytes of the payload are
  // checked and not just a round trip through the same code.
  CredentialReadResult raw = store.read("Ferrow/ssh/peer-core");
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw.value().comment, "Ferrow SSH credential");
  EXPECT_EQ(raw.value().blob.view(),
            R"({"username":"admin","password":"  pass word","port":2222})");

  // Stored again: one entry holding the second login.
  ASSERT_TRUE(ssh_credential_secret_write(store, "peer-core", "root", "x", 22).ok());
  Result<std::optional<StoredCredentialSecret>> read =
      ssh_credential_secret_read(store, "peer-core");
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->username, "root");
  EXPECT_EQ((*read)->password.view(), "x");
  EXPECT_EQ((*read)->port, 22);
  EXPECT_EQ(ssh_credential_secret_available(store, "peer-core").value(), true);

  // Removes the entry from the keyring and shows that a deleted login is answered with false, not
  // with an error.
  ASSERT_TRUE(credential_manager_delete_secret(store, "Ferrow/ssh/peer-core").ok());
  EXPECT_EQ(ssh_credential_secret_available(store, "peer-core").value(), false);
}

// Covers the payload reader's tolerance and its errors. An unknown field is ignored, and a null
// port counts like an absent one. The error texts name the type found but not the value, so
// neither 271828 nor hunter2 may appear in them. The columns count from 1: in the payload without
// a password the closing brace is character 26, and in the one with trailing text the x is
// character 33.
TEST(SshCredentialSecret, ReadsStoredPayloadsAndRefusesBadOnesWithoutShowingValues) {
  SecretServiceCredentialStore store;
  const std::string target = "Ferrow/ssh/peer-payloads";
  struct Case {
    const char* blob;
    const char* expected;  // "port N", "no port", or the error text
  } cases[] = {
      {R"({"username":"u","password":"p","port":null})", "no port"},
      {R"({"password":"p","username":"u","extra":1})", "no port"},
      {R"({"username":"u","password":"p","port":2200})", "port 2200"},
      {"", "Stored credential payload is empty: Ferrow/ssh/peer-payloads"},
      {R"({"username":"u","port":22})",
       "Stored credential payload is invalid: missing field `password` at line 1 column 26"},
      {R"({"username":"u","password":"p"} x)",
       "Stored credential payload is invalid: trailing characters at line 1 column 33"},
      {R"({"username":"u","password":271828})",
       "Stored credential payload is invalid: invalid type: integer, expected a string at line "
       "1 column 33"},
      {R"({"username":"u","password":"p","port":"hunter2"})",
       "Stored credential payload is invalid: invalid type: string, expected u16 at line 1 "
       "column 47"},
  };
  // Every case overwrites the same target, so one delete after the loop is enough to clean up.
  for (const Case& c : cases) {
    write_raw_login_entry(store, target, c.blob);
    auto read = ssh_credential_secret_read(store, "peer-payloads");
    std::string outcome;
    if (!read.ok()) {
      outcome = read.error();
    } else {
      // A successful read can still hold no secret, so this must be checked before the login is
      // dereferenced.
      ASSERT_TRUE(read->has_value());
      outcome = (*read)->port ? "port " + std::to_string(*(*read)->port) : "no port";
    }
    EXPECT_EQ(outcome, c.expected) << c.blob;
    // The availability fails the same way: a bad entry is not "no secret".
    auto available = ssh_credential_secret_available(store, "peer-payloads");
    // Compares the error texts and not just the failure, so the availability has to pass the
    // read's error on word for word.
    EXPECT_EQ(available.ok() ? "available" : available.error(),
              read.ok() ? "available" : read.error());
  }
  EXPECT_TRUE(credential_manager_delete_secret(store, target).ok());
}

// Switches the lab profile on and gives it a user name and a password but no port, so a login
// taken from the environment shows the default 22. The variables belong to the whole process, so
// TearDown removes them again; unsetting one that a test has already unset does no harm.
class ResolveSshCredential : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK", "1", 1);
    setenv("FERROW_CREDENTIAL_LAB_NOKIA_USERNAME", "env-user", 1);
    setenv("FERROW_CREDENTIAL_LAB_NOKIA_PASSWORD", "env-password", 1);
  }
  void TearDown() override {
    unsetenv("FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK");
    unsetenv("FERROW_CREDENTIAL_LAB_NOKIA_USERNAME");
    unsetenv("FERROW_CREDENTIAL_LAB_NOKIA_PASSWORD");
  }
  SecretServiceCredentialStore store_;
};

// The steps build on each other: the first needs a keyring without an entry for lab-nokia, and
// each later one overwrites the entry before it. The environment login stays usable throughout, so
// the last two results show that a bad stored entry ends in its own error and does not fall back.
TEST_F(ResolveSshCredential, PrefersTheStoredSecretOverTheLabProfile) {
  EXPECT_EQ(describe(resolve_ssh_credential(store_, "lab-nokia")),
            "env-user / env-password / 22");
  write_raw_login_entry(store_, "Ferrow/ssh/lab-nokia",
                        R"({"username":"stored","password":"pw","port":null})");
  EXPECT_EQ(describe(resolve_ssh_credential(store_, "lab-nokia")),
            "stored / pw / 22");
  // This payload is well formed, so it passes the read and is refused only by the check for a
  // blank user name.
  write_raw_login_entry(store_, "Ferrow/ssh/lab-nokia",
                        R"({"username":"  ","password":"pw","port":22})");
  EXPECT_EQ(describe(resolve_ssh_credential(store_, "lab-nokia")),
            "Stored SSH credential has an empty username: lab-nokia");
  write_raw_login_entry(store_, "Ferrow/ssh/lab-nokia", "not json");
  EXPECT_EQ(describe(resolve_ssh_credential(store_, "lab-nokia")),
            "Stored credential payload is invalid: expected ident at line 1 column 2");
  EXPECT_TRUE(credential_manager_delete_secret(store_, "Ferrow/ssh/lab-nokia").ok());
}

// Only the switch is removed; the user name and password variables stay set and must not be used.
// The switch is tested before the id, so an id other than lab-nokia gets this advice and not
// "Unknown SSH credential".
TEST_F(ResolveSshCredential, TellsTheUserToStoreASecretWhenTheFallbackIsOff) {
  unsetenv("FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK");
  EXPECT_EQ(describe(resolve_ssh_credential(store_, "peer-unstored")),
            "Secure SSH credential secret is not stored for peer-unstored. Use the credential "
            "lock icon to save it.");
}

}  // namespace
}  // namespace halvion
