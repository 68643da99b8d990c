// The SSH login of a credential as a stored secret: where it lives ("Ferrow/ssh/" and the
// credential id), the comment its entry carries, and the checks a login must pass before it
// is stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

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

}  // namespace halvion
