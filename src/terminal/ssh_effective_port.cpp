/*
 * Finds the port tied to a credential, and lets it replace a device port of 22.
 */
#include "terminal/ssh_effective_port.h"

#include "base/unicode_text.h"
#include "inventory/legacy_lab_profile.h"
#include "inventory/ssh_credential_secret.h"

namespace halvion {

std::uint16_t effective_ssh_port(std::uint16_t device_port, std::uint16_t credential_port) {
  // With a credential port of 2222, a device port of 22 gives 2222, while 8022 stays 8022.
  return device_port == kDefaultSshPort ? credential_port : device_port;
}

Result<std::uint16_t> ssh_credential_port(CredentialStore& store,
                                          const std::optional<std::string>& credential_id,
                                          const LocalEnvironmentLoader& load_environment) {
  // Trimming serves the blank test only: the id is compared and looked up as given, so padded
  // spaces make it a different id.
  if (!credential_id || trim_unicode_whitespace(*credential_id).empty() ||
      *credential_id == kAskAtConnectCredentialId) {
    return kDefaultSshPort;
  }
  ASSIGN_OR_RETURN(std::optional<StoredCredentialSecret> stored,
                   ssh_credential_secret_read(store, *credential_id));
  if (stored) {
    stored->password.wipe();
    return stored->port.value_or(kDefaultSshPort);
  }
  // A stored secret has already returned, even one without a port, so it takes precedence over the
  // lab profile.
  if (*credential_id != kLegacyLabCredentialId) return kDefaultSshPort;
  const LocalEnvironment environment = load_environment();
  if (!legacy_credential_fallback_enabled(environment)) return kDefaultSshPort;
  return legacy_ssh_credential_port(environment, kLegacyLabPrefixes);
}

}  // namespace halvion
