#include "worksessions/work_session_deletion_commands.h"

#include <string_view>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

// In this order, each with the id as ?1. The history tables have no foreign key to
// work_sessions, so only the first two keep their rows from naming a deleted Work Session;
// the rest would also go with the row, but each is removed before it.
constexpr const char* kDeletionSql[] = {
    "UPDATE session_history_sessions SET work_session_id = NULL WHERE work_session_id = ?1",
    "UPDATE session_history_commands SET work_session_id = NULL WHERE work_session_id = ?1",
    "DELETE FROM operational_timeline_events WHERE work_session_id = ?1",
    "DELETE FROM operational_evidence WHERE work_session_id = ?1",
    "DELETE FROM troubleshooting_contexts WHERE work_session_id = ?1",
    "DELETE FROM provisioning_contexts WHERE work_session_id = ?1",
    "DELETE FROM work_session_links WHERE work_session_id = ?1",
    "DELETE FROM work_sessions WHERE id = ?1",
};

Status ensure_archived(SqliteConnection& connection, std::string_view id) {
  RowResult<std::string> status = query_one_row_sql(
      connection, "SELECT status FROM work_sessions WHERE id = ?1", {id},
      [](const SqliteStatement& row) { return row.column_text(0); });
  if (status.is_no_row()) return make_error(kWorkSessionNotFound);
  if (!status.ok()) return inventory_db_error(std::move(status).take_error());
  if (*status != "Archived") return make_error(kOnlyArchivedDeletable);
  return ok_status();
}

}  // namespace

Status work_session_delete_archived(const std::string& work_session_id,
                                    const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  const std::string_view id = trim_unicode_whitespace(work_session_id);
  RETURN_IF_ERROR(ensure_archived(connection, id));

  // An Archived Work Session never changes status again, so only a deletion by another
  // command can come between the check and the transaction: the check inside catches it.
  // Immediate, so that a busy database is waited for before the check rather than failing
  // the first write that finds another writer's newer state.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::immediate)));
  RETURN_IF_ERROR(work_session_ensure_exists(connection, id));
  for (const char* sql : kDeletionSql) {
    RETURN_IF_ERROR(with_inventory_db_error(execute_sql(connection, sql, {id})));
  }
  return with_inventory_db_error(transaction.commit());
}

CommandRows work_session_deletion_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("work_session_delete_archived", work_session_delete_archived,
                              arg<std::string>("workSessionId"), app_param));
  return rows;
}

}  // namespace halvion
