// Work Session rows: the 27-column Work Session mapping with the running active duration,
// and the list order the Work Session list reads them in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/work_session_records.h"
#include "store/active_duration_sql.h"
#include "store/row_query.h"
#include "store/sqlite_connection.h"
#include "store/work_session_list_order.h"

namespace halvion {

// The 27 items every statement feeding map_work_session_row selects, "FROM work_sessions"
// to follow. Item 12 is the live active duration (kLiveActiveDurationSql): the stored
// seconds plus, while the session is Active, the whole seconds of its running span.
inline constexpr auto kWorkSessionColumnsSqlText =
    "id, session_type, reference, customer, circuit_service, product, objective, engineer, "
    "status, started_at, paused_at, ended_at, " +
    kLiveActiveDurationSql +
    " AS active_duration_seconds, "
    "created_at, updated_at, archived_at, backend_work_session_id, sync_enabled, "
    "cloud_sync_status, last_synced_at, cloud_workspace_id, cloud_workspace_name, "
    "last_cloud_trace_record_id, last_cloud_trace_id, last_cloud_trace_sha256, "
    "last_cloud_trace_revision, last_cloud_trace_emitted_at";
inline constexpr const char* kWorkSessionColumnsSql = kWorkSessionColumnsSqlText.c_str();

// The list order of Work Sessions, to follow "FROM work_sessions" (work_session_list_order.h).
inline constexpr auto kWorkSessionListOrderSql = " ORDER BY " + kWorkSessionListOrderKeySql;

// One row of those 27 columns, read in column order; linkedDevices is empty.
Result<WorkSessionRecord> map_work_session_row(const SqliteStatement& row);

// The checks map_work_session_row makes, column by column in the same order and with the
// same failure texts, without copying anything: a walk that drops most rows checks each and
// maps only the ones it keeps, and still fails on the same row with the same text.
Status check_work_session_row(const SqliteStatement& row);

// The Work Session `id`, or no row.
RowResult<WorkSessionRecord> query_work_session_row(SqliteConnection& connection,
                                                    std::string_view id);

}  // namespace halvion
