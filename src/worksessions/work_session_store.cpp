/*
 * Looks up work_sessions rows by id or status and sorts each outcome into a value, a missing row
 * or a database failure. A missing row is tested for before the general error path, so it gets its
 * own message or an empty optional, while other failures take the inventory database wording. The
 * macros return at the first failure, so later steps can rely on the earlier ones.
 */
#include "worksessions/work_session_store.h"

#include "app/free_identifier.h"
#include "app/slug.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/value_lookups.h"
#include "store/work_session_companion_rows.h"
#include "store/work_session_rows.h"

namespace halvion {

// No transaction is opened here: a caller that needs the row and its links from one state of the
// database must hold one.
Result<WorkSessionRecord> work_session_load(SqliteConnection& connection, std::string_view id) {
  RowResult<WorkSessionRecord> row = query_work_session_row(connection, id);
  if (row.is_no_row()) return make_error(kWorkSessionNotFound);
  ASSIGN_OR_RETURN(WorkSessionRecord session, with_inventory_db_error(std::move(row).to_result()));
  ASSIGN_OR_RETURN(session.linked_devices,
                   with_inventory_db_error(collect_work_session_link_rows(connection, id)));
  return session;
}

// The transaction must be on this same connection, so that the load sees its uncommitted changes.
// A failed load returns before the commit, and a failed commit answers its error in place of the
// record.
Result<WorkSessionRecord> work_session_load_then_commit(SqliteConnection& connection,
                                                        SqlTransaction& transaction,
                                                        std::string_view id) {
  ASSIGN_OR_RETURN(WorkSessionRecord session, work_session_load(connection, id));
  RETURN_IF_ERROR(with_inventory_db_error(transaction.commit()));
  return session;
}

Status work_session_ensure_exists(SqliteConnection& connection, std::string_view id) {
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   with_inventory_db_error(
                       connection.prepare("SELECT 1 FROM work_sessions WHERE id = ?1")));
  RowResult<std::int64_t> found = query_single_integer(statement, {id});
  if (found.is_no_row()) return make_error(kWorkSessionNotFound);
  if (!found.ok()) return inventory_db_error(std::move(found).take_error());
  return ok_status();
}

// Having no Active row is a normal answer, so optional_row turns it into an empty optional. The
// status is compared exactly, so the literal must stay equal to kStatusActive.
Result<std::optional<std::string>> work_session_find_active_id(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   with_inventory_db_error(connection.prepare(
                       "SELECT id FROM work_sessions WHERE status = 'Active' "
                       "ORDER BY started_at DESC, created_at DESC LIMIT 1")));
  return with_inventory_db_error(optional_row(query_single_text(statement)));
}

Result<std::string> work_session_generate_id(SqliteConnection& connection,
                                             std::string_view reference) {
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   with_inventory_db_error(
                       connection.prepare("SELECT 1 FROM work_sessions WHERE id = ?1")));
  // The lambda borrows the statement prepared above and runs it again for each candidate. It
  // answers true when the id is taken; a failed query is passed on as an error, not read as a free
  // id.
  return find_free_identifier(
      "ws-" + slugify_id(reference),
      [&statement](const std::string& candidate) -> Result<bool> {
        ASSIGN_OR_RETURN(const std::optional<std::int64_t> row,
                         with_inventory_db_error(
                             optional_row(query_single_integer(statement, {candidate}))));
        return row.has_value();
      },
      kWorkSessionIdsExhausted);
}

}  // namespace halvion
