// Whether a credential row exists, the check every command that acts on one credential makes
// before anything else (the secret commands, deletion, assigning a credential to a device).
#pragma once

#include <string_view>

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr char kCredentialNotFound[] = "Credential not found.";

// Nothing when a credential with exactly this id (not trimmed, case-sensitive) exists;
// "Credential not found." when none does; "Inventory database error: {e}" when the query
// fails.
Status credential_ensure_exists(SqliteConnection& connection, std::string_view credential_id);

// The same lookup as a question: whether the id is taken, or "Inventory database error: {e}".
Result<bool> credential_exists(SqliteConnection& connection, std::string_view credential_id);

}  // namespace halvion
