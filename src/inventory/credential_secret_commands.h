// The page's commands for the SSH login kept for a credential in the secret store: store it,
// remove it, and ask whether one is stored. Each checks first that the credential's row exists
// (opening the database only for that, writing nothing to it) and answers the credential's
// CredentialSecretStatus; the stored user name and password never go back to the page.
#pragma once

#include <cstdint>
#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "base/secret_string.h"
#include "records/credential_records.h"

namespace halvion {

// Checks in this order, the first failure answering: the database opens; the credential
// exists ("Credential not found."); the id is neither blank nor "ask-at-connect"; the user
// name is not blank; the password is not empty (blanks are a password); the port is not 0.
// Then stores {trimmed user name, password as given, port} and answers the status read back.
Result<CredentialSecretStatus> credential_store_secret(std::string credential_id,
                                                       std::string username,
                                                       SecretString password, std::uint16_t port,
                                                       const ApplicationHandle& app);

// Deletes the stored login (none stored is no error) and answers the status read back.
Result<CredentialSecretStatus> credential_remove_secret(std::string credential_id,
                                                        const ApplicationHandle& app);

Result<CredentialSecretStatus> credential_secret_status(std::string credential_id,
                                                        const ApplicationHandle& app);

CommandRows credential_secret_command_rows();

}  // namespace halvion
