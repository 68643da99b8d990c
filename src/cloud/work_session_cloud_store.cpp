/*
 * Writes a Work Session's cloud binding and clears its last published trace, handing the row back
 * as it stands after a binding is stored. The plain update and the rebinding share one UPDATE
 * statement; the rebinding clears the trace in front of it inside a transaction, because the trace
 * locks the workspace and must not vanish unless the new binding is stored.
 */
#include "cloud/work_session_cloud_store.h"

#include "store/db_error.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

SqlParam text_or_null(const std::optional<std::string>& text) {
  return text ? SqlParam(*text) : SqlParam(nullptr);
}

Status store_cloud_sync(SqliteConnection& connection, std::string_view id,
                        const CloudSyncOutcome& outcome) {
  // COALESCE turns a missing value into "keep the column": with no backend_id, a row bound to
  // cws-old stays bound to it. This statement therefore cannot set those columns back to NULL,
  // while the sync flag, the status and both times are overwritten on each call.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "UPDATE work_sessions SET backend_work_session_id = COALESCE(?2, backend_work_session_id), "
      "sync_enabled = ?3, cloud_sync_status = ?4, "
      "cloud_workspace_id = COALESCE(?5, cloud_workspace_id), "
      "cloud_workspace_name = COALESCE(?6, cloud_workspace_name), "
      "last_synced_at = CURRENT_TIMESTAMP, updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
      {id, text_or_null(outcome.backend_id), outcome.sync_enabled ? 1 : 0, outcome.sync_status,
       text_or_null(outcome.workspace_id), text_or_null(outcome.workspace_name)})));
  return ok_status();
}

}  // namespace

Result<WorkSessionRecord> work_session_update_cloud_sync(SqliteConnection& connection,
                                                         std::string_view id,
                                                         const CloudSyncOutcome& outcome) {
  RETURN_IF_ERROR(store_cloud_sync(connection, id, outcome));
  return work_session_load(connection, id);
}

Status work_session_clear_cloud_trace(SqliteConnection& connection, std::string_view id) {
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "UPDATE work_sessions SET last_cloud_trace_record_id = NULL, last_cloud_trace_id = NULL, "
      "last_cloud_trace_sha256 = NULL, last_cloud_trace_revision = NULL, "
      "last_cloud_trace_emitted_at = NULL, updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
      {id})));
  return ok_status();
}

Result<WorkSessionRecord> work_session_rebind_cloud_sync(SqliteConnection& connection,
                                                         std::string_view id,
                                                         const CloudSyncOutcome& outcome) {
  // An early return before the commit rolls the clearing back. The immediate mode takes the write
  // lock before the first statement runs.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::immediate)));
  RETURN_IF_ERROR(work_session_clear_cloud_trace(connection, id));
  RETURN_IF_ERROR(store_cloud_sync(connection, id, outcome));
  RETURN_IF_ERROR(with_inventory_db_error(transaction.commit()));
  // The load comes after the commit, so if it fails the caller gets an error although the binding
  // is stored.
  return work_session_load(connection, id);
}

}  // namespace halvion
