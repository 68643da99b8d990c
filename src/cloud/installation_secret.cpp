/*
 * Ties the generic credential helpers to one entry, so that its target, comment and record type
 * are fixed in one place. None of the calls takes the mutex, so a caller that reads, decides and
 * then writes must hold it across the whole sequence.
 */
#include "cloud/installation_secret.h"

#include "inventory/credential_manager.h"

namespace halvion {

std::mutex& cloud_installation_secret_mutex() {
  // Built on the first call, and just once even when threads race to it.
  static std::mutex mutex;
  return mutex;
}

Result<std::optional<CloudInstallationSecret>> read_cloud_installation_secret(
    CredentialStore& store) {
  return credential_manager_read_secret<CloudInstallationSecret>(store,
                                                                 kCloudInstallationSecretTarget);
}

Status write_cloud_installation_secret(CredentialStore& store,
                                       const CloudInstallationSecret& secret) {
  return credential_manager_write_secret(store, kCloudInstallationSecretTarget,
                                         kCloudInstallationSecretComment, secret);
}

Status delete_cloud_installation_secret(CredentialStore& store) {
  return credential_manager_delete_secret(store, kCloudInstallationSecretTarget);
}

Result<bool> cloud_installation_secret_exists(CredentialStore& store) {
  return credential_manager_entry_exists(store, kCloudInstallationSecretTarget);
}

}  // namespace halvion
