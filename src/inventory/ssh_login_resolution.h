// Turning a credential id into the login an SSH connect uses: the secret stored for the
// credential when there is one (always, also for "lab-nokia"), else the opt-in legacy lab
// profile for exactly "lab-nokia", else an error that tells the user to store a secret.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/secret_string.h"
#include "inventory/local_environment.h"
#include "platform/credential_store.h"

namespace halvion {

// One login, built for one connect and dropped after it.
struct ResolvedSshCredential {
  std::string username;
  SecretString password;
  std::uint16_t port = 22;
};

// A stored login checked: the user name must not be blank, the password not empty (a
// password of blanks is accepted); a login stored without a port uses 22.
Result<ResolvedSshCredential> resolve_stored_ssh_login(std::string_view credential_id,
                                                       std::string username,
                                                       SecretString password,
                                                       std::optional<std::uint16_t> port);

// No secret is stored for the credential.
Result<ResolvedSshCredential> resolve_ssh_credential_without_secret(
    std::string_view credential_id, const LocalEnvironment& environment);

// The login for `credential_id`: the stored secret when there is one (the environment is then
// not read at all), else the legacy lab profile over the local environment as it is now.
Result<ResolvedSshCredential> resolve_ssh_credential(CredentialStore& store,
                                                     std::string_view credential_id);

}  // namespace halvion
