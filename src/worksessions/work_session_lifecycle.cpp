/*
 * Creates Work Sessions and moves existing ones between statuses, keeping at most one Active
 * across connections. Both public functions normalize their input first, then open an immediate
 * transaction, check the rules against stored rows, write, and load the resulting record before
 * committing. Checks that depend on other rows have to come after the transaction begins, because
 * only then is another writer kept from changing the answer. Status changes pick one of four
 * prepared UPDATE texts, which also carry the active time total forward.
 */
#include "worksessions/work_session_lifecycle.h"

#include <array>
#include <optional>
#include <string>

#include "base/unicode_text.h"
#include "store/active_duration_sql.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "store/value_lookups.h"
#include "worksessions/work_session_store.h"
#include "worksessions/work_session_vocabulary.h"

namespace halvion {
namespace {

// SQLite evaluates the right-hand sides against the row as it was before the UPDATE, so the
// duration expression still sees the old active_started_at although the same statement replaces
// it. Applied to a session that is already Active, this moves the start of its span to now.
const std::string kMakeActiveSql =
    "UPDATE work_sessions SET status = 'Active', paused_at = NULL, ended_at = NULL, "
    "archived_at = NULL, active_duration_seconds = " + std::string(kLiveActiveDurationSql) + ", "
    "active_started_at = CURRENT_TIMESTAMP, updated_at = CURRENT_TIMESTAMP WHERE id = ?1";

// The update that ends the running span and sets `status` to the target; `stamp` is the
// column set to now besides updated_at.
std::string span_closing_update(std::string_view target, std::string_view stamp) {
  // Both arguments are spliced into the SQL text, so they must be fixed constants from this code;
  // only the id is bound. With "Paused" and "paused_at" the row gets that status and time, and
  // active_started_at becomes NULL so that no span is left open. Other stamps stay as they were:
  // archiving a Completed session keeps its ended_at.
  return "UPDATE work_sessions SET status = '" + std::string(target) + "', " +
         std::string(stamp) + " = CURRENT_TIMESTAMP, active_duration_seconds = " +
         std::string(active_duration_plus(kRunningSpanSql)) +
         ", active_started_at = NULL, updated_at = CURRENT_TIMESTAMP WHERE id = ?1";
}

const std::string kMakePausedSql = span_closing_update(kStatusPaused, "paused_at");
const std::string kMakeCompletedSql = span_closing_update(kStatusCompleted, "ended_at");
const std::string kMakeArchivedSql = span_closing_update(kStatusArchived, "archived_at");

// Expects a normalized status, since anything other than the three compared values gets the
// archiving update.
const std::string& update_for_target(std::string_view target) {
  if (target == kStatusActive) return kMakeActiveSql;
  if (target == kStatusPaused) return kMakePausedSql;
  if (target == kStatusCompleted) return kMakeCompletedSql;
  return kMakeArchivedSql;
}

// Fails with the "already active" text when a Work Session other than `self` is Active.
Status ensure_no_other_active(SqliteConnection& connection, std::optional<std::string_view> self,
                              std::string_view before_what) {
  ASSIGN_OR_RETURN(const std::optional<std::string> active_id,
                   work_session_find_active_id(connection));
  // Creation passes no `self`, so any Active session blocks it. Resuming passes its own id: with
  // ws-aud-1 Active, resuming ws-aud-1 passes and resuming ws-inc-7 fails.
  if (!active_id || (self && *active_id == *self)) return ok_status();
  ASSIGN_OR_RETURN(const WorkSessionRecord active, work_session_load(connection, *active_id));
  return make_error("A Work Session is already active: " + active.reference +
                    ". Continue, pause, or finish it before " + std::string(before_what) + ".");
}

Result<SqlTransaction> begin_write(SqliteConnection& connection) {
  // Immediate mode takes SQLite's write lock at the start. With a deferred transaction, two
  // connections could both find no Active session before either wrote.
  return with_inventory_db_error(SqlTransaction::begin(connection, TransactionMode::immediate));
}

}  // namespace

Result<WorkSessionRecord> work_session_create(SqliteConnection& connection,
                                              const WorkSessionCreateRequest& request) {
  ASSIGN_OR_RETURN(const std::string session_type,
                   normalize_work_session_type(request.session_type));
  if (session_type == kTypeInvestigation) {
    return make_error("Unsupported Work Session type for creation.");
  }
  // Checked before the transaction begins, so a reference of nothing but whitespace fails without
  // waiting for the write lock.
  const std::string_view reference = trim_unicode_whitespace(request.reference);
  if (reference.empty()) return make_error("Work Session reference is required.");

  ASSIGN_OR_RETURN(SqlTransaction transaction, begin_write(connection));
  RETURN_IF_ERROR(ensure_no_other_active(connection, std::nullopt, "creating another"));
  // Chosen under the write lock, so no other connection can insert a row between this step and the
  // INSERT.
  ASSIGN_OR_RETURN(const std::string id, work_session_generate_id(connection, reference));
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "INSERT INTO work_sessions (id, session_type, reference, customer, circuit_service, "
      "product, objective, engineer, status, active_started_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, CURRENT_TIMESTAMP)",
      {id, session_type, reference, trim_unicode_whitespace(request.customer),
       trim_unicode_whitespace(request.circuit_service), trim_unicode_whitespace(request.product),
       trim_unicode_whitespace(request.objective), trim_unicode_whitespace(request.engineer),
       kStatusActive})));
  return work_session_load_then_commit(connection, transaction, id);
}

Result<WorkSessionRecord> work_session_apply_status(SqliteConnection& connection,
                                                    std::string_view id,
                                                    std::string_view requested_status) {
  ASSIGN_OR_RETURN(const std::string target, normalize_work_session_status(requested_status));

  ASSIGN_OR_RETURN(SqlTransaction transaction, begin_write(connection));
  ASSIGN_OR_RETURN(SqliteStatement select,
                   with_inventory_db_error(connection.prepare(
                       "SELECT id, status, reference FROM work_sessions WHERE id = ?1")));
  RowResult<std::array<std::string, 3>> row = query_three_texts(select, {id});
  // Tested before the general failure so that an unknown id is reported as not found and not as a
  // database error.
  if (row.is_no_row()) return make_error(kWorkSessionNotFound);
  if (!row.ok()) return inventory_db_error(std::move(row).take_error());
  const std::string& current = (*row)[1];

  if (current == kStatusArchived) {
    return make_error("Archived Work Sessions cannot change lifecycle state.");
  }
  // This also refuses completing a session twice, which would otherwise overwrite ended_at.
  if (current == kStatusCompleted && target != kStatusArchived) {
    return make_error("Completed Work Sessions are read-only. Archive them to hide from active work.");
  }
  // Only a move to Active can break the single-Active rule, so the other targets skip the lookup.
  if (target == kStatusActive) {
    RETURN_IF_ERROR(ensure_no_other_active(connection, id, "resuming another"));
  }
  ASSIGN_OR_RETURN(const std::int64_t changed,
                   with_inventory_db_error(execute_sql(connection, update_for_target(target), {id})));
  if (changed == 0) return make_error(kWorkSessionNotFound);
  return work_session_load_then_commit(connection, transaction, id);
}

}  // namespace halvion
