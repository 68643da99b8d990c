// Credential rows: the built-in credential ids and the credential list with its use counts.
#pragma once

#include <string_view>
#include <vector>

#include "records/credential_records.h"
#include "store/row_query.h"
#include "store/sqlite_connection.h"

namespace halvion {

// True exactly for the reserved ids "ask-at-connect" and "lab-nokia" (case-sensitive):
// credentials that can never be created by a user nor deleted.
bool is_builtin_credential_id(std::string_view id);

// One row of the credential list statement: id, label, auth_type, secret_ref, source as
// texts and used_count as an integer. canDelete: no device uses it and it is not built in.
Result<InventoryCredentialRecord> map_credential_list_row(const SqliteStatement& row);

// Every credential with the number of devices that use it, ordered by label (byte order).
Result<std::vector<InventoryCredentialRecord>> collect_credential_list_rows(
    SqliteConnection& connection);

}  // namespace halvion
