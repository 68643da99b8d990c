// The SSH login of a credential as a stored secret: where it lives ("Ferrow/ssh/" and the
// credential id), the comment its entry carries, the checks a login must pass before it is
// stored, and its write, read and availability over the credential manager. The stored payload
// is the StoredCredentialSecret record (records/credential_records.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
Status ssh_credential_secret_write(CredentialStore& store, std::string_view credential_id,
                                   std::string_view username, std::string_view password,
                                   std::uint16_t port);

// No secret, the stored login, or the read's error text. The caller wipes the password.
Result<std::optional<StoredCredentialSecret>> ssh_credential_secret_read(
    CredentialStore& store, std::string_view credential_id);

// Whether a valid login is stored; an entry that cannot be read, or whose payload is not a
// login, is an error, not "unavailable".
Result<bool> ssh_credential_secret_available(CredentialStore& store,
                                             std::string_view credential_id);

// What the page is told about the credential's login: {the id as given, its target, whether a
// valid login is stored, "windows-credential-manager"}. A read error (a locked keyring, an
// entry whose payload is empty or not a login) is answered as it is, not as "unavailable".
Result<CredentialSecretStatus> ssh_credential_secret_status(CredentialStore& store,
                                                            std::string_view credential_id);

}  // namespace halvion
