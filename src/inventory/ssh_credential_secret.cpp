/*
 * Keeps one SSH login per credential id in the credential manager, under a target made of a fixed
 * prefix and the id. Write, read and status all build that target through
 * ssh_credential_secret_target, so they meet at the same entry. The write does not repeat the
 * checks of check_ssh_login_to_store, so a caller runs them first. Status rests on availability,
 * and availability on a full read.
 */
#include "inventory/ssh_credential_secret.h"

#include "base/unicode_text.h"

namespace halvion {

std::string ssh_credential_secret_target(std::string_view credential_id) {
  std::string target(kSshCredentialSecretTargetPrefix);
  target.append(credential_id);
  return target;
}

Status check_ssh_login_to_store(std::string_view credential_id, std::string_view username,
                                std::string_view password, std::uint16_t port) {
  // Blankness is judged on the trimmed id, but the ask-at-connect id is compared exactly, so
  // "Ask-at-connect" passes.
  if (trim_unicode_whitespace(credential_id).empty() ||
      credential_id == kAskAtConnectCredentialId) {
    return make_error("Credential id cannot be stored securely.");
  }
  if (trim_unicode_whitespace(username).empty()) return make_error("SSH username is required.");
  if (password.empty()) return make_error("SSH password is required.");
  if (port == 0) return make_error("SSH port must be greater than zero.");
  return ok_status();
}

std::string stored_ssh_username(std::string_view username) {
  return std::string(trim_unicode_whitespace(username));
}

Status ssh_credential_secret_write(CredentialStore& store, std::string_view credential_id,
                                   std::string_view username, std::string_view password,
                                   std::uint16_t port) {
  StoredCredentialSecret secret;
  secret.username = stored_ssh_username(username);
  secret.password = SecretString(password);
  secret.port = port;
  Status written = credential_manager_write_secret(
      store, ssh_credential_secret_target(credential_id), kSshCredentialSecretComment, secret);
  // The status is held in a variable so that the record's copy of the password is wiped whether
  // the write succeeded or failed.
  wipe_text(secret.password);
  return written;
}

Result<std::optional<StoredCredentialSecret>> ssh_credential_secret_read(
    CredentialStore& store, std::string_view credential_id) {
  return credential_manager_read_secret<StoredCredentialSecret>(
      store, ssh_credential_secret_target(credential_id));
}

Result<bool> ssh_credential_secret_available(CredentialStore& store,
                                             std::string_view credential_id) {
  ASSIGN_OR_RETURN(std::optional<StoredCredentialSecret> secret,
                   ssh_credential_secret_read(store, credential_id));
  // A missing entry is a plain false; a failed read has already returned above.
  if (!secret) return false;
  // Only the existence of the login matters here, so the password that came with it is wiped
  // before the answer.
  wipe_text(secret->password);
  return true;
}

Result<CredentialSecretStatus> ssh_credential_secret_status(CredentialStore& store,
                                                            std::string_view credential_id) {
  ASSIGN_OR_RETURN(bool available, ssh_credential_secret_available(store, credential_id));
  CredentialSecretStatus status;
  status.credential_id = std::string(credential_id);
  status.target = ssh_credential_secret_target(credential_id);
  status.available = available;
  status.source = kCredentialSecretSource;
  return status;
}

}  // namespace halvion
