/*
 * Reads Work Session rows in two ways that must agree: map_work_session_row copies the columns
 * into a record, and check_work_session_row only tests that they could be read. The check runs
 * from a table of column kinds, the mapping from written-out reads, and both go by the positions
 * of kWorkSessionColumnsSql. A change to that column list has to be made in all three places. Both
 * work on the row the statement currently stands on and do not step it.
 */
#include "store/work_session_rows.h"

#include <iterator>

namespace halvion {

namespace {

// kWorkSessionColumnsSql is a compile-time constant, so it is ready before this string is built at
// program start.
const std::string kSelectWorkSessionByIdSql =
    std::string("SELECT ") + kWorkSessionColumnsSql + " FROM work_sessions WHERE id = ?1";

// How map_work_session_row reads each of the 27 columns, in column order.
enum class ColumnRead { text, optional_text, integer, optional_integer, flag };
// Entry i names the accessor that map_work_session_row uses for column i. For example entry 12 is
// the integer active duration, entry 17 the sync flag and entry 25 the optional trace revision; a
// mismatch lets a row pass the check and then fail the mapping.
constexpr ColumnRead kWorkSessionColumnReads[] = {
    ColumnRead::text,          ColumnRead::text,          ColumnRead::text,
    ColumnRead::text,          ColumnRead::text,          ColumnRead::text,
    ColumnRead::text,          ColumnRead::text,          ColumnRead::text,
    ColumnRead::text,          ColumnRead::optional_text, ColumnRead::optional_text,
    ColumnRead::integer,       ColumnRead::text,          ColumnRead::text,
    ColumnRead::optional_text, ColumnRead::optional_text, ColumnRead::flag,
    ColumnRead::text,          ColumnRead::optional_text, ColumnRead::optional_text,
    ColumnRead::optional_text, ColumnRead::optional_text, ColumnRead::optional_text,
    ColumnRead::optional_text, ColumnRead::optional_integer, ColumnRead::optional_text,
};

// The view accessors look at a text in place of copying it, and the value read is dropped; only
// the error matters.
Status check_column(const SqliteStatement& row, int index, ColumnRead read) {
  switch (read) {
    case ColumnRead::text:
      RETURN_IF_ERROR(row.column_text_view(index));
      return ok_status();
    case ColumnRead::optional_text:
      RETURN_IF_ERROR(row.column_optional_text_view(index));
      return ok_status();
    case ColumnRead::integer:
      RETURN_IF_ERROR(row.column_int64(index));
      return ok_status();
    case ColumnRead::optional_integer:
      RETURN_IF_ERROR(row.column_optional_int64(index));
      return ok_status();
    case ColumnRead::flag:
      RETURN_IF_ERROR(row.column_flag(index));
      return ok_status();
  }
  // The cases above cover the enumerators and return, so this line only gives the function a
  // result on the remaining path.
  return ok_status();
}

}  // namespace

Status check_work_session_row(const SqliteStatement& row) {
  // Going up from column 0 matters: with two bad columns the lower one must be reported, as in the
  // mapping.
  for (int index = 0; index < static_cast<int>(std::size(kWorkSessionColumnReads)); ++index) {
    RETURN_IF_ERROR(check_column(row, index, kWorkSessionColumnReads[index]));
  }
  return ok_status();
}

Result<WorkSessionRecord> map_work_session_row(const SqliteStatement& row) {
  WorkSessionRecord session;
  ASSIGN_OR_RETURN(session.id, row.column_text(0));
  ASSIGN_OR_RETURN(session.session_type, row.column_text(1));
  ASSIGN_OR_RETURN(session.reference, row.column_text(2));
  ASSIGN_OR_RETURN(session.customer, row.column_text(3));
  ASSIGN_OR_RETURN(session.circuit_service, row.column_text(4));
  ASSIGN_OR_RETURN(session.product, row.column_text(5));
  ASSIGN_OR_RETURN(session.objective, row.column_text(6));
  ASSIGN_OR_RETURN(session.engineer, row.column_text(7));
  ASSIGN_OR_RETURN(session.status, row.column_text(8));
  ASSIGN_OR_RETURN(session.started_at, row.column_text(9));
  ASSIGN_OR_RETURN(session.paused_at, row.column_optional_text(10));
  ASSIGN_OR_RETURN(session.ended_at, row.column_optional_text(11));
  // Column 12 is computed by the SELECT and not simply stored, so it can differ between two reads
  // of an Active session.
  ASSIGN_OR_RETURN(session.active_duration_seconds, row.column_int64(12));
  ASSIGN_OR_RETURN(session.created_at, row.column_text(13));
  ASSIGN_OR_RETURN(session.updated_at, row.column_text(14));
  ASSIGN_OR_RETURN(session.archived_at, row.column_optional_text(15));
  ASSIGN_OR_RETURN(session.backend_work_session_id, row.column_optional_text(16));
  ASSIGN_OR_RETURN(session.sync_enabled, row.column_flag(17));
  ASSIGN_OR_RETURN(session.cloud_sync_status, row.column_text(18));
  ASSIGN_OR_RETURN(session.last_synced_at, row.column_optional_text(19));
  ASSIGN_OR_RETURN(session.cloud_workspace_id, row.column_optional_text(20));
  ASSIGN_OR_RETURN(session.cloud_workspace_name, row.column_optional_text(21));
  ASSIGN_OR_RETURN(session.last_cloud_trace_record_id, row.column_optional_text(22));
  ASSIGN_OR_RETURN(session.last_cloud_trace_id, row.column_optional_text(23));
  ASSIGN_OR_RETURN(session.last_cloud_trace_sha256, row.column_optional_text(24));
  ASSIGN_OR_RETURN(session.last_cloud_trace_revision, row.column_optional_int64(25));
  ASSIGN_OR_RETURN(session.last_cloud_trace_emitted_at, row.column_optional_text(26));
  return session;
}

RowResult<WorkSessionRecord> query_work_session_row(SqliteConnection& connection,
                                                    std::string_view id) {
  return query_one_row_sql(connection, kSelectWorkSessionByIdSql, {id}, map_work_session_row);
}

}  // namespace halvion
