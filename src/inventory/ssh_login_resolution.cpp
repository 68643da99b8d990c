/*
 * Resolves a credential id by reading the keyring first and turning to the local environment only
 * when no entry exists. Both paths end in the same ResolvedSshCredential, but only the stored path
 * checks here for blank user names and empty passwords.
 */
#include "inventory/ssh_login_resolution.h"

#include <utility>

#include "base/unicode_text.h"
#include "inventory/legacy_lab_profile.h"
#include "inventory/ssh_credential_secret.h"

namespace halvion {

Result<ResolvedSshCredential> resolve_stored_ssh_login(std::string_view credential_id,
                                                       std::string username,
                                                       SecretString password,
                                                       std::optional<std::uint16_t> port) {
  // Trimming serves the test only; the name is passed on as stored, so " admin " keeps its blanks.
  if (trim_unicode_whitespace(username).empty()) {
    return make_error("Stored SSH credential has an empty username: " + std::string(credential_id));
  }
  if (password.empty()) {
    return make_error("Stored SSH credential has an empty password: " + std::string(credential_id));
  }
  // An absent port becomes kDefaultSshPort; a port that is present is taken as it is.
  return ResolvedSshCredential{std::move(username), std::move(password),
                               port.value_or(kDefaultSshPort)};
}

Result<ResolvedSshCredential> resolve_ssh_credential_without_secret(
    std::string_view credential_id, const LocalEnvironment& environment) {
  // The switch comes before the id, so with the fallback off every id gets the advice to store a
  // secret.
  if (!legacy_credential_fallback_enabled(environment)) {
    return make_error("Secure SSH credential secret is not stored for " +
                      std::string(credential_id) +
                      ". Use the credential lock icon to save it.");
  }
  if (credential_id != kLegacyLabCredentialId) {
    return make_error("Unknown SSH credential: " + std::string(credential_id));
  }
  // The first value that fails ends the resolution, so a missing user name is reported before a
  // missing password or a bad port.
  ASSIGN_OR_RETURN(SecretString username,
                   legacy_ssh_config_value(environment, kLegacyLabPrefixes, "USERNAME"));
  ASSIGN_OR_RETURN(SecretString password,
                   legacy_ssh_config_value(environment, kLegacyLabPrefixes, "PASSWORD"));
  ASSIGN_OR_RETURN(std::uint16_t port, legacy_ssh_credential_port(environment, kLegacyLabPrefixes));
  return ResolvedSshCredential{std::string(username.view()), std::move(password), port};
}

Result<ResolvedSshCredential> resolve_ssh_credential(CredentialStore& store,
                                                     std::string_view credential_id) {
  // A failed read returns here, so a damaged entry or an unreadable keyring does not lead to the
  // lab profile.
  ASSIGN_OR_RETURN(std::optional<StoredCredentialSecret> stored,
                   ssh_credential_secret_read(store, credential_id));
  if (stored) {
    return resolve_stored_ssh_login(credential_id, std::move(stored->username),
                                    std::move(stored->password), stored->port);
  }
  return resolve_ssh_credential_without_secret(credential_id, load_local_environment());
}

}  // namespace halvion
