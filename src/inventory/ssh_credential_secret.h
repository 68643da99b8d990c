// The SSH login of a credential as a stored secret: where it lives ("Ferrow/ssh/" and the
// credential id), the comment its entry carries, the checks a login must pass before it is
// stored, and its write, read and availability over the credential manager.
//
// The operations are written over `StoredSecret`, a payload record of the StoredCredentialSecret
// shape ({username, password, port}: text, text or SecretString, optional unsigned 16-bit);
// the program uses StoredCredentialSecret itself (records/credential_records.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"
#include "base/secret_string.h"
#include "inventory/credential_manager.h"
#include "platform/credential_store.h"
#include "records/credential_records.h"

namespace halvion {

inline constexpr char kSshCredentialSecretTargetPrefix[] = "Ferrow/ssh/";
inline constexpr char kSshCredentialSecretComment[] = "Ferrow SSH credential";
// What the page is told the secrets are kept in.
inline constexpr char kCredentialSecretSource[] = "windows-credential-manager";
// The credential whose login the page asks for at every connect; nothing is stored for it.
inline constexpr char kAskAtConnectCredentialId[] = "ask-at-connect";

// "Ferrow/ssh/" followed by the id exactly as given (not trimmed).
std::string ssh_credential_secret_target(std::string_view credential_id);

// The checks of storing a login, made once the credential is known to exist, in this order:
// the id (blank, or the ask-at-connect credential), the user name (blank), the password
// (empty; a password of blanks is kept as it is), the port (0).
Status check_ssh_login_to_store(std::string_view credential_id, std::string_view username,
                                std::string_view password, std::uint16_t port);

// The user name as it is stored: without white space at either end.
std::string stored_ssh_username(std::string_view username);

// Stores {the user name without surrounding white space, the password exactly as given, the
// port} under the credential's target, replacing what was there.
template <typename StoredSecret>
Status ssh_credential_secret_write(CredentialStore& store, std::string_view credential_id,
                                   std::string_view username, std::string_view password,
                                   std::uint16_t port) {
  StoredSecret secret;
  secret.username = stored_ssh_username(username);
  if constexpr (std::is_same_v<decltype(secret.password), SecretString>) {
    secret.password = SecretString(password);
  } else {
    secret.password.reserve(password.size());  // one buffer, so no stray copy is left behind
    secret.password.assign(password);
  }
  secret.port = port;
  Status written = credential_manager_write_secret(
      store, ssh_credential_secret_target(credential_id), kSshCredentialSecretComment, secret);
  wipe_text(secret.password);
  return written;
}

// No secret, the stored login, or the read's error text. The caller wipes the password.
template <typename StoredSecret>
Result<std::optional<StoredSecret>> ssh_credential_secret_read(CredentialStore& store,
                                                               std::string_view credential_id) {
  return credential_manager_read_secret<StoredSecret>(store,
                                                      ssh_credential_secret_target(credential_id));
}

// Whether a valid login is stored; an entry that cannot be read, or whose payload is not a
// login, is an error, not "unavailable".
template <typename StoredSecret>
Result<bool> ssh_credential_secret_available(CredentialStore& store,
                                             std::string_view credential_id) {
  ASSIGN_OR_RETURN(std::optional<StoredSecret> secret,
                   ssh_credential_secret_read<StoredSecret>(store, credential_id));
  if (!secret) return false;
  wipe_text(secret->password);
  return true;
}

// What the page is told about the credential's login: {the id as given, its target, whether a
// valid login is stored, "windows-credential-manager"}. A read error (a locked keyring, an
// entry whose payload is empty or not a login) is answered as it is, not as "unavailable".
Result<CredentialSecretStatus> ssh_credential_secret_status(CredentialStore& store,
                                                            std::string_view credential_id);

}  // namespace halvion
