/*
 * Tests both halves of the resolution without a keyring: the checks on a login that was read, and
 * the fallback used when none is stored. The environment is built from each case's own data and
 * handed in, so the variables of the running process are not changed.
 */
#include "inventory/ssh_login_resolution.h"

#include <gtest/gtest.h>

#include <string>

#include "inventory/local_environment_testing.h"

namespace halvion {
namespace {

// Joins the whole outcome into one string, so a table row can expect either an error text or a
// login such as "admin / pw / 2222".
std::string describe(const Result<ResolvedSshCredential>& login) {
  if (!login.ok()) return login.error();
  return login->username + " / " + std::string(login->password.view()) + " / " +
         std::to_string(login->port);
}

// The row with " admin " shows that the user name is returned untrimmed and that a password of
// three blanks is accepted. When both are empty, the user name is reported first.
TEST(StoredSshLogin, NeedsAUserNameAndAPasswordAndDefaultsThePort) {
  struct Case {
    const char* username;
    const char* password;
    std::optional<std::uint16_t> port;
    const char* expected;
  } cases[] = {
      {"admin", "pw", 2222, "admin / pw / 2222"},
      {"admin", "pw", std::nullopt, "admin / pw / 22"},
      {" admin ", "   ", 22, " admin  /     / 22"},
      {" \t", "pw", 22, "Stored SSH credential has an empty username: core"},
      {"admin", "", 22, "Stored SSH credential has an empty password: core"},
      {"", "", 22, "Stored SSH credential has an empty username: core"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(resolve_stored_ssh_login("core", c.username, SecretString(std::string_view(c.password)),
                                                c.port)),
              c.expected);
  }
}

// The switch has no effect when it stands only in the env_local text, as the second row shows. The
// user name and password may come under different prefixes, here FERROW_CREDENTIAL_ and
// FERROW_PROFILE_, yet a missing value is reported under the first. The row with a bad port
// expects an error that does not repeat the value. The last row takes its login from the text,
// where quotes and the blanks around the equals sign are dropped.
TEST(SshLoginWithoutSecret, FallsBackOnlyForTheLabProfileWhenSwitchedOn) {
  const char* on = "FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=1";
  const char* user = "FERROW_CREDENTIAL_LAB_NOKIA_USERNAME=labuser";
  const char* password = "FERROW_PROFILE_LAB_NOKIA_PASSWORD=lab-secret-value";
  struct Case {
    std::initializer_list<const char*> process;
    const char* env_local;
    const char* id;
    const char* expected;
  } cases[] = {
      {{user, password}, "", "lab-nokia",
       "Secure SSH credential secret is not stored for lab-nokia. Use the credential lock icon "
       "to save it."},
      {{}, "FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK=1\n", "lab-nokia",
       "Secure SSH credential secret is not stored for lab-nokia. Use the credential lock icon "
       "to save it."},
      {{on, user, password}, "", "core", "Unknown SSH credential: core"},
      {{on, password}, "", "lab-nokia",
       "Missing SSH credential config value: FERROW_CREDENTIAL_LAB_NOKIA_USERNAME"},
      {{on, user}, "", "lab-nokia",
       "Missing SSH credential config value: FERROW_CREDENTIAL_LAB_NOKIA_PASSWORD"},
      {{on, user, password, "FERROW_CREDENTIAL_LAB_NOKIA_PORT=lab-secret-value"}, "",
       "lab-nokia", "Invalid SSH credential port for FERROW_CREDENTIAL_LAB_NOKIA"},
      {{on, user, password}, "", "lab-nokia", "labuser / lab-secret-value / 22"},
      {{on}, "FERROW_CREDENTIAL_LAB_NOKIA_USERNAME = \"fileuser\"\n"
             "FERROW_CREDENTIAL_LAB_NOKIA_PASSWORD='file pw'\n"
             "FERROW_CREDENTIAL_LAB_NOKIA_PORT= 2022\n",
       "lab-nokia", "fileuser / file pw / 2022"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(resolve_ssh_credential_without_secret(
                  c.id, environment_of(c.process, c.env_local))),
              c.expected);
  }
}

}  // namespace
}  // namespace halvion
