// Rows that hang off a Work Session: its open device links, its two context forms, its
// timeline events and its evidence.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "records/operational_records.h"
#include "records/work_session_context_records.h"
#include "records/work_session_link_records.h"
#include "store/row_query.h"
#include "store/sqlite_connection.h"

namespace halvion {

// device_id, hostname, management_ip, terminal_session_id, linked_at, all texts; a stored
// empty terminal_session_id (a link made without a terminal session) reads as absent.
Result<WorkSessionLinkedDevice> map_work_session_link_row(const SqliteStatement& row);

// The open links of the Work Session ?1, oldest first: for callers that run it for many.
inline constexpr char kOpenWorkSessionLinksSql[] =
    "SELECT device_id, hostname, management_ip, terminal_session_id, linked_at "
    "FROM work_session_links WHERE work_session_id = ?1 AND unlinked_at IS NULL "
    "ORDER BY linked_at ASC";

// The open links of one Work Session, oldest first.
Result<std::vector<WorkSessionLinkedDevice>> collect_work_session_link_rows(
    SqliteConnection& connection, std::string_view work_session_id);

RowResult<TroubleshootingContextRecord> query_troubleshooting_context_row(
    SqliteConnection& connection, std::string_view work_session_id);
RowResult<ProvisioningContextRecord> query_provisioning_context_row(
    SqliteConnection& connection, std::string_view work_session_id);

// The 14 timeline columns, "FROM operational_timeline_events" to follow.
inline constexpr char kTimelineEventColumnsSql[] =
    "id, work_session_id, event_type, device_id, hostname, management_ip, terminal_session_id, "
    "session_history_id, command, output, raw_terminal_output, output_summary_json, summary, "
    "occurred_at";

// One timeline row. A NULL output_summary_json gives no summary, and so does a text that is
// not one summary's JSON: such an event still reads, without it.
Result<OperationalTimelineEventRecord> map_timeline_event_row(const SqliteStatement& row);

RowResult<OperationalTimelineEventRecord> query_timeline_event_row(SqliteConnection& connection,
                                                                   std::string_view event_id);
// The latest `limit` events, of every Work Session or of one, latest first by the instant
// whichever of the two time forms it is written in (ties: the latest created first).
Result<std::vector<OperationalTimelineEventRecord>> collect_timeline_event_rows(
    SqliteConnection& connection, std::optional<std::string_view> work_session_id,
    std::int64_t limit);

// The 11 evidence columns, "FROM operational_evidence" to follow.
inline constexpr char kEvidenceColumnsSql[] =
    "id, work_session_id, device_id, hostname, management_ip, terminal_session_id, "
    "session_history_id, command, output_excerpt, note, captured_at";

Result<OperationalEvidenceRecord> map_evidence_row(const SqliteStatement& row);

RowResult<OperationalEvidenceRecord> query_evidence_row(SqliteConnection& connection,
                                                        std::string_view evidence_id);
// The latest `limit` pieces of evidence of one Work Session, latest captured first (by the
// instant, as the timeline).
Result<std::vector<OperationalEvidenceRecord>> collect_evidence_rows(
    SqliteConnection& connection, std::string_view work_session_id, std::int64_t limit);

}  // namespace halvion
