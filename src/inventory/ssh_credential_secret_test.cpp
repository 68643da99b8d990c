/*
 * Tests the parts of storing a login that need no keyring: how the target is built, which logins
 * are refused and with what text, and how the user name is trimmed.
 */
#include "inventory/ssh_credential_secret.h"

#include <gtest/gtest.h>

namespace halvion {
namespace {

TEST(SshCredentialSecretTarget, KeepsTheIdExactlyAsGiven) {
  EXPECT_EQ(ssh_credential_secret_target("core"), "Ferrow/ssh/core");
  EXPECT_EQ(ssh_credential_secret_target(" core "), "Ferrow/ssh/ core ");
  EXPECT_EQ(ssh_credential_secret_target(""), "Ferrow/ssh/");
}

// Rows with several bad fields pin the order of the checks: with all four bad, the id is reported,
// and with a bad user name, password and port, the user name is. The bytes e2 80 83 are U+2003, a
// space outside ASCII, so trimming has to know Unicode.
TEST(SshLoginToStore, ChecksIdUserPasswordAndPortInThatOrder) {
  struct Case {
    const char* id;
    const char* username;
    const char* password;
    std::uint16_t port;
    const char* expected;  // "" for accepted
  } cases[] = {
      {"core", "admin", "pw", 22, ""},
      {"lab-nokia", "admin", "pw", 22, ""},
      {"Ask-at-connect", "admin", "pw", 22, ""},
      {"core", " admin ", "   ", 65535, ""},
      {"", "", "", 0, "Credential id cannot be stored securely."},
      {" \t", "admin", "pw", 22, "Credential id cannot be stored securely."},
      {"ask-at-connect", "admin", "pw", 22, "Credential id cannot be stored securely."},
      {"core", "\xe2\x80\x83", "", 0, "SSH username is required."},
      {"core", "admin", "", 0, "SSH password is required."},
      {"core", "admin", "pw", 0, "SSH port must be greater than zero."},
  };
  for (const Case& c : cases) {
    Status checked = check_ssh_login_to_store(c.id, c.username, c.password, c.port);
    EXPECT_EQ(checked.ok() ? "" : checked.error(), c.expected) << "id " << c.id;
  }
}

// Blanks inside the name are kept; only the ends are trimmed.
TEST(SshLoginToStore, StoresTheUserNameWithoutSurroundingBlanks) {
  EXPECT_EQ(stored_ssh_username(" \tadmin \xe2\x80\x83"), "admin");
  EXPECT_EQ(stored_ssh_username("ad min"), "ad min");
}

}  // namespace
}  // namespace halvion
