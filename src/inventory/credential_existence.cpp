/*
 * Looks up one credential id with a query that fetches a constant: a row means yes, no row means
 * no, and other failures become inventory database errors. The second function turns the no into
 * an error for commands that need the row.
 */
#include "inventory/credential_existence.h"

#include "store/db_error.h"
#include "store/row_query.h"
#include "store/value_lookups.h"

namespace halvion {

Result<bool> credential_exists(SqliteConnection& connection, std::string_view credential_id) {
  Result<SqliteStatement> statement = connection.prepare("SELECT 1 FROM credentials WHERE id = ?1");
  if (!statement.ok()) return inventory_db_error(std::move(statement).take_error());
  RowResult<std::int64_t> found = query_single_integer(*statement, {credential_id});
  // Having no row is an answer here, so it is sorted out before the test for failures.
  if (found.is_no_row()) return false;
  if (!found.ok()) return inventory_db_error(std::move(found).take_error());
  return true;
}

Status credential_ensure_exists(SqliteConnection& connection, std::string_view credential_id) {
  ASSIGN_OR_RETURN(const bool exists, credential_exists(connection, credential_id));
  if (!exists) return make_error(kCredentialNotFound);
  return {};
}

}  // namespace halvion
