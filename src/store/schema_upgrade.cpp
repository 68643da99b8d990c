#include "store/schema_upgrade.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "store/db_error.h"
#include "store/inventory_schema.h"
#include "store/row_query.h"
#include "store/schema_snapshot.h"
#include "store/settings.h"
#include "store/setup_stamp.h"
#include "store/sound_file_memo.h"
#include "store/sql_transaction.h"
#include "store/value_lookups.h"

namespace halvion {

namespace {

struct ColumnAddition {
  const char* table;
  const char* column;
  const char* definition;
};

// Columns that `devices` tables of older releases lack; the back-fill below needs them.
constexpr ColumnAddition kDeviceColumns[] = {
    {"devices", "connection_protocol", "connection_protocol TEXT NOT NULL DEFAULT 'ssh'"},
    {"devices", "connection_port", "connection_port INTEGER NOT NULL DEFAULT 22"},
};

// Columns the other tables of older releases lack, in the order they are added.
constexpr ColumnAddition kOtherColumns[] = {
    {"session_history_sessions", "work_session_id", "work_session_id TEXT"},
    {"session_history_sessions", "raw_terminal_stream", "raw_terminal_stream TEXT NOT NULL DEFAULT ''"},
    {"session_history_commands", "work_session_id", "work_session_id TEXT"},
    {"session_history_commands", "raw_input", "raw_input TEXT NOT NULL DEFAULT ''"},
    {"session_history_commands", "submitted_command", "submitted_command TEXT NOT NULL DEFAULT ''"},
    {"session_history_commands", "normalized_command", "normalized_command TEXT NOT NULL DEFAULT ''"},
    {"session_history_commands", "normalization_confidence", "normalization_confidence REAL"},
    {"session_history_commands", "parser_version", "parser_version TEXT NOT NULL DEFAULT ''"},
    {"session_history_commands", "raw_terminal_output", "raw_terminal_output TEXT NOT NULL DEFAULT ''"},
    {"operational_timeline_events", "output", "output TEXT NOT NULL DEFAULT ''"},
    {"operational_timeline_events", "raw_terminal_output", "raw_terminal_output TEXT NOT NULL DEFAULT ''"},
    {"operational_timeline_events", "output_summary_json", "output_summary_json TEXT"},
    {"work_sessions", "paused_at", "paused_at TEXT"},
    {"work_sessions", "active_started_at", "active_started_at TEXT"},
    {"work_sessions", "active_duration_seconds", "active_duration_seconds INTEGER NOT NULL DEFAULT 0"},
    {"work_sessions", "backend_work_session_id", "backend_work_session_id TEXT"},
    {"work_sessions", "sync_enabled", "sync_enabled INTEGER NOT NULL DEFAULT 0"},
    {"work_sessions", "cloud_sync_status", "cloud_sync_status TEXT NOT NULL DEFAULT 'local'"},
    {"work_sessions", "last_synced_at", "last_synced_at TEXT"},
    {"work_sessions", "cloud_workspace_id", "cloud_workspace_id TEXT"},
    {"work_sessions", "cloud_workspace_name", "cloud_workspace_name TEXT"},
    {"work_sessions", "last_cloud_trace_record_id", "last_cloud_trace_record_id TEXT"},
    {"work_sessions", "last_cloud_trace_id", "last_cloud_trace_id TEXT"},
    {"work_sessions", "last_cloud_trace_sha256", "last_cloud_trace_sha256 TEXT"},
    {"work_sessions", "last_cloud_trace_revision", "last_cloud_trace_revision INTEGER"},
    {"work_sessions", "last_cloud_trace_emitted_at", "last_cloud_trace_emitted_at TEXT"},
    {"work_sessions", "archived_at", "archived_at TEXT"},
};

// Devices stored without a usable protocol or port read "ssh" and 22. On its own each UPDATE
// would read the whole devices table to find that nothing needs it. The two partial indexes
// created just before it hold exactly the rows these conditions pick (the conditions are the
// same expressions, so SQLite answers each UPDATE from its index): on a sound inventory both
// are empty and the back-fill reads two index pages. They date from when the back-fill ran on
// every open; files hold them, and they cost a device write nothing but the test of the
// condition.
constexpr char kDeviceBackfill[] = R"sql(
UPDATE devices SET connection_protocol = 'ssh'
  WHERE connection_protocol IS NULL OR TRIM(connection_protocol) = '';
UPDATE devices SET connection_port = 22
  WHERE connection_port IS NULL OR connection_port <= 0;
)sql";

// Legacy statuses become current ones, and at most one Work Session stays Active: the one
// started last (on a tie, the one created last). None of these touches updated_at. The
// third statement picks only rows whose active_started_at is still missing; for the others
// the COALESCE would write back the value they hold.
constexpr char kWorkSessionStatusUpdates[] = R"sql(
UPDATE work_sessions
  SET status = 'Active', active_started_at = COALESCE(active_started_at, started_at)
  WHERE status = 'Open';
UPDATE work_sessions
  SET status = 'Archived', archived_at = COALESCE(archived_at, ended_at, updated_at)
  WHERE status IN ('Cancelled', 'Canceled');
UPDATE work_sessions
  SET active_started_at = COALESCE(active_started_at, started_at)
  WHERE status = 'Active' AND active_started_at IS NULL;
UPDATE work_sessions
  SET status = 'Paused', paused_at = COALESCE(paused_at, updated_at)
  WHERE status = 'Active'
    AND id <> (SELECT id FROM work_sessions WHERE status = 'Active'
               ORDER BY started_at DESC, created_at DESC LIMIT 1);
)sql";

// Whether the file holds a row the set-up would mend. This program never leaves one (its saves
// refuse a blank protocol and port 0, the built-in credential cannot be deleted, one Work
// Session at a time is Active), so on a file only it wrote the answer is no; an older release
// or a database tool may leave them in a file whose stamp is current. Each test is one probe of
// an index (the two back-fill indexes, the primary keys, idx_work_sessions_status).
constexpr char kRowsToMendSql[] = R"sql(
SELECT EXISTS (SELECT 1 FROM devices
               WHERE connection_protocol IS NULL OR TRIM(connection_protocol) = '')
    OR EXISTS (SELECT 1 FROM devices WHERE connection_port IS NULL OR connection_port <= 0)
    OR NOT EXISTS (SELECT 1 FROM credentials WHERE id = 'ask-at-connect')
    OR NOT EXISTS (SELECT 1 FROM app_settings WHERE key = 'inventory_seeded' AND value = '1')
    OR EXISTS (SELECT 1 FROM work_sessions WHERE status IN ('Open', 'Cancelled', 'Canceled'))
    OR EXISTS (SELECT 1 FROM work_sessions WHERE status = 'Active' AND active_started_at IS NULL)
    OR (SELECT COUNT(*) FROM (SELECT 1 FROM work_sessions WHERE status = 'Active' LIMIT 2)) > 1
)sql";

constexpr char kSeedBuiltinCredential[] =
    "INSERT OR IGNORE INTO credentials (id, label, auth_type, secret_ref, source) "
    "VALUES (?1, ?2, ?3, ?4, ?5)";

Status execute_batch(SqliteConnection& connection, const char* sql) {
  return with_inventory_db_error(connection.execute_batch(sql));
}

// Creates each object the database lacks, in order; the first failure ends the batch.
// Creating one that exists would change nothing (every statement says IF NOT EXISTS), so
// only the missing ones cost a statement.
Status create_missing(SqliteConnection& connection, SchemaSnapshot& snapshot,
                      std::span<const SchemaObject> objects) {
  for (const SchemaObject& object : objects) {
    if (snapshot.has_object(object.type, object.name)) continue;
    RETURN_IF_ERROR(execute_batch(connection, object.create_sql));
    snapshot.add_object(object.type, object.name);
  }
  return ok_status();
}

Result<bool> table_has_column(SqliteConnection& connection, const char* table,
                              const char* column) {
  ASSIGN_OR_RETURN(const std::vector<std::string> names, collect_table_info_rows(connection, table));
  return std::find(names.begin(), names.end(), column) != names.end();
}

// The ALTER of a column found missing.
Status add_column(SqliteConnection& connection, const char* table, const char* column,
                  const char* definition) {
  const std::string alter = std::string("ALTER TABLE ") + table + " ADD COLUMN " + definition;
  Status added = connection.execute_batch(alter.c_str());
  if (added.ok()) return added;
  // Another connection upgrading the same file may have added the column between the check
  // and the ALTER; then the column is there and this step has done its work.
  Result<bool> present_now = table_has_column(connection, table, column);
  if (present_now.ok() && *present_now) return ok_status();
  return inventory_db_error(std::move(added).take_error());
}

// The snapshot answers for the columns a current file has, without a table_info query each;
// only those it lacks go to add_column_if_missing.
Status add_missing_columns(SqliteConnection& connection, SchemaSnapshot& snapshot,
                           std::span<const ColumnAddition> additions) {
  for (const ColumnAddition& addition : additions) {
    if (snapshot.has_column(addition.table, addition.column)) continue;
    RETURN_IF_ERROR(
        add_column_if_missing(connection, addition.table, addition.column, addition.definition));
    snapshot.add_column(addition.table, addition.column);
  }
  return ok_status();
}

Result<bool> has_duplicate_hostnames(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SqliteStatement duplicates,
                   with_inventory_db_error(connection.prepare(
                       "SELECT 1 FROM devices GROUP BY hostname HAVING COUNT(*) > 1 LIMIT 1")));
  return with_inventory_db_error(duplicates.step());
}

// The unique host-name index cannot be built while two devices share a host name, and a
// failure here would fail every open, so the user could never reach the devices to repair
// them. While duplicates exist the index is left out (no row is changed) and the stamp says
// so; the first open after they are gone sets the file up again and creates it.
Status create_unique_hostname_index_unless_duplicates(SqliteConnection& connection,
                                                      SchemaSnapshot& snapshot) {
  const SchemaObject& index = schema_unique_hostname_index();
  if (snapshot.has_object(index.type, index.name)) return ok_status();
  ASSIGN_OR_RETURN(const bool has_duplicates, has_duplicate_hostnames(connection));
  if (has_duplicates) return ok_status();
  return create_missing(connection, snapshot, {&index, 1});
}

// The twelve tables and the fifteen indexes of the schema script, in its order.
Status run_schema_script(SqliteConnection& connection, SchemaSnapshot& snapshot) {
  RETURN_IF_ERROR(create_missing(connection, snapshot, schema_tables()));
  RETURN_IF_ERROR(create_missing(connection, snapshot, schema_device_indexes()));
  RETURN_IF_ERROR(create_unique_hostname_index_unless_duplicates(connection, snapshot));
  return create_missing(connection, snapshot, schema_other_indexes());
}

// Every step, in order, then the stamp that records them.
Status set_up(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SchemaSnapshot snapshot,
                   with_inventory_db_error(SchemaSnapshot::read(connection)));
  RETURN_IF_ERROR(run_schema_script(connection, snapshot));
  RETURN_IF_ERROR(add_missing_columns(connection, snapshot, kDeviceColumns));
  RETURN_IF_ERROR(create_missing(connection, snapshot, schema_device_backfill_indexes()));
  RETURN_IF_ERROR(execute_batch(connection, kDeviceBackfill));
  RETURN_IF_ERROR(add_missing_columns(connection, snapshot, kOtherColumns));
  RETURN_IF_ERROR(execute_batch(connection, kWorkSessionStatusUpdates));
  RETURN_IF_ERROR(create_missing(connection, snapshot, schema_work_session_indexes()));
  RETURN_IF_ERROR(create_missing(connection, snapshot, schema_session_history_indexes()));
  RETURN_IF_ERROR(create_missing(connection, snapshot, schema_activity_instant_indexes()));
  RETURN_IF_ERROR(create_missing(connection, snapshot, schema_session_history_paging_objects()));
  RETURN_IF_ERROR(create_missing(connection, snapshot, schema_list_order_indexes()));
  RETURN_IF_ERROR(seed_builtin_credentials(connection));
  RETURN_IF_ERROR(mark_inventory_seeded(connection));
  const SchemaObject& unique_hostname = schema_unique_hostname_index();
  return with_inventory_db_error(write_setup_stamp(
      connection, !snapshot.has_object(unique_hostname.type, unique_hostname.name)));
}

Result<bool> run_rows_to_mend_check(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SqliteStatement check,
                   with_inventory_db_error(connection.prepare(kRowsToMendSql)));
  ASSIGN_OR_RETURN(const bool has_row, with_inventory_db_error(check.step()));
  if (!has_row) return false;  // the SELECT always gives one row
  ASSIGN_OR_RETURN(const std::int64_t found, with_inventory_db_error(check.column_int64(0)));
  return found != 0;
}

// The check runs once for each state of the file: an open of a file nobody wrote since it was
// last found sound reads two header words instead (sound_file_memo.h). A file found sound is
// remembered only when its counter did not move during the check, so that the state remembered
// is the one checked.
Result<bool> has_rows_to_mend(SqliteConnection& connection) {
  const std::optional<std::uint32_t> before = read_file_change_counter(connection);
  if (before && found_sound_at(connection, *before)) return false;
  ASSIGN_OR_RETURN(const bool rows_to_mend, run_rows_to_mend_check(connection));
  if (rows_to_mend || !before) return rows_to_mend;
  if (read_file_change_counter(connection) == before) remember_sound_at(connection, *before);
  return false;
}

// Whether the file needs the set-up: its stamp is missing or another release's (an older or
// a newer file), its layout changed since (another program), another program left rows the
// set-up mends, or it waits for the unique host-name index and the duplicates that kept it
// out are gone.
Result<bool> set_up_needed(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(const StampedFile file, with_inventory_db_error(read_setup_stamp(connection)));
  if (!file.is_current()) return true;
  ASSIGN_OR_RETURN(const bool rows_to_mend, has_rows_to_mend(connection));
  if (rows_to_mend) return true;
  if (!file.stamp.unique_hostname_index_left_out) return false;
  ASSIGN_OR_RETURN(const bool has_duplicates, has_duplicate_hostnames(connection));
  return !has_duplicates;
}

}  // namespace

Status add_column_if_missing(SqliteConnection& connection, const char* table,
                             const char* column, const char* definition) {
  ASSIGN_OR_RETURN(const bool present,
                   with_inventory_db_error(table_has_column(connection, table, column)));
  if (present) return ok_status();
  return add_column(connection, table, column, definition);
}

Status seed_builtin_credentials(SqliteConnection& connection) {
  RETURN_IF_ERROR(with_inventory_db_error(
      execute_sql(connection, kSeedBuiltinCredential,
                  {"ask-at-connect", "Ask at connect", "transient-password", "transient",
                   "builtin"})));
  return ok_status();
}

Status mark_inventory_seeded(SqliteConnection& connection) {
  return upsert_setting(connection, "inventory_seeded", "1");
}

Status ensure_inventory_schema(SqliteConnection& connection) {
  // Foreign-key enforcement belongs to the connection, so it is switched on for every one
  // (outside a transaction: inside one the pragma does nothing).
  RETURN_IF_ERROR(execute_batch(connection, "PRAGMA foreign_keys = ON;"));
  ASSIGN_OR_RETURN(const bool needed, set_up_needed(connection));
  if (!needed) return ok_status();
  // The write lock first, then the stamp again: another program may have set the file up
  // while this one waited, and two set-ups must not interleave.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(SqlTransaction::begin(connection, TransactionMode::immediate)));
  ASSIGN_OR_RETURN(const bool still_needed, set_up_needed(connection));
  if (still_needed) RETURN_IF_ERROR(set_up(connection));
  return with_inventory_db_error(transaction.commit());
}

}  // namespace halvion
