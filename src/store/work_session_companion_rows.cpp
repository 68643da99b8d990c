/*
 * Reads the rows kept beside a Work Session into records: single rows through query_one_row_sql,
 * lists through collect_rows_sql. In both cases a SELECT with a fixed column list feeds a map
 * function that reads by position, so a column list and its map function must change together. The
 * same map function serves the single read and the list of a table, which makes both give equal
 * records. No state is kept between calls; the connection is passed in each time.
 */
#include "store/work_session_companion_rows.h"

#include <string>

#include "store/activity_instant_order.h"

namespace halvion {

namespace {

// The lists order by the key of one index of the schema each (activity_instant_order.h), so
// the newest rows are read from it rather than sorted.
constexpr auto kTimelineByIdSql = "SELECT " + SqlText(kTimelineEventColumnsSql) +
                                  " FROM operational_timeline_events WHERE id = ?1";
// The limit is ?1 here because no Work Session is bound; in the statement below it moves to ?2.
// SQLite takes a negative LIMIT as no limit.
constexpr auto kTimelineAllSql = "SELECT " + SqlText(kTimelineEventColumnsSql) +
                                 " FROM operational_timeline_events ORDER BY " +
                                 kTimelineInstantOrderSql + " LIMIT ?1";
// The equality on work_session_id comes before the instant order, so an index that starts with
// that column and goes on with the order's key gives the rows already sorted.
constexpr auto kTimelineOfWorkSessionSql =
    "SELECT " + SqlText(kTimelineEventColumnsSql) +
    " FROM operational_timeline_events WHERE work_session_id = ?1 ORDER BY " +
    kTimelineInstantOrderSql + " LIMIT ?2";

constexpr auto kEvidenceByIdSql =
    "SELECT " + SqlText(kEvidenceColumnsSql) + " FROM operational_evidence WHERE id = ?1";
// Evidence has its own instant order because its time column is captured_at, where the timeline
// has occurred_at.
constexpr auto kEvidenceOfWorkSessionSql =
    "SELECT " + SqlText(kEvidenceColumnsSql) +
    " FROM operational_evidence WHERE work_session_id = ?1 ORDER BY " + kEvidenceInstantOrderSql +
    " LIMIT ?2";

// The positions are those of the SELECT in query_troubleshooting_context_row. The seven columns
// are read as required texts, so the first one that cannot be read fails the whole context.
Result<TroubleshootingContextRecord> map_troubleshooting_context_row(const SqliteStatement& row) {
  TroubleshootingContextRecord context;
  ASSIGN_OR_RETURN(context.work_session_id, row.column_text(0));
  ASSIGN_OR_RETURN(context.ticket, row.column_text(1));
  ASSIGN_OR_RETURN(context.problem, row.column_text(2));
  ASSIGN_OR_RETURN(context.impact, row.column_text(3));
  ASSIGN_OR_RETURN(context.next_step, row.column_text(4));
  ASSIGN_OR_RETURN(context.investigation_status, row.column_text(5));
  ASSIGN_OR_RETURN(context.updated_at, row.column_text(6));
  return context;
}

// The positions are those of the SELECT in query_provisioning_context_row; a column added in the
// middle there shifts the indexes after it here.
Result<ProvisioningContextRecord> map_provisioning_context_row(const SqliteStatement& row) {
  ProvisioningContextRecord context;
  ASSIGN_OR_RETURN(context.work_session_id, row.column_text(0));
  ASSIGN_OR_RETURN(context.customer, row.column_text(1));
  ASSIGN_OR_RETURN(context.circuit_identifier, row.column_text(2));
  ASSIGN_OR_RETURN(context.order_reference, row.column_text(3));
  ASSIGN_OR_RETURN(context.product, row.column_text(4));
  ASSIGN_OR_RETURN(context.bandwidth, row.column_text(5));
  ASSIGN_OR_RETURN(context.endpoints, row.column_text(6));
  ASSIGN_OR_RETURN(context.next_step, row.column_text(7));
  ASSIGN_OR_RETURN(context.provisioning_status, row.column_text(8));
  ASSIGN_OR_RETURN(context.updated_at, row.column_text(9));
  return context;
}

}  // namespace

Result<WorkSessionLinkedDevice> map_work_session_link_row(const SqliteStatement& row) {
  WorkSessionLinkedDevice link;
  ASSIGN_OR_RETURN(link.device_id, row.column_text(0));
  ASSIGN_OR_RETURN(link.hostname, row.column_text(1));
  ASSIGN_OR_RETURN(link.management_ip, row.column_text(2));
  ASSIGN_OR_RETURN(std::string terminal_session_id, row.column_text(3));
  // Only the empty text becomes absent. A text of one space is kept as an id, since nothing is
  // trimmed.
  if (!terminal_session_id.empty()) link.terminal_session_id = std::move(terminal_session_id);
  ASSIGN_OR_RETURN(link.linked_at, row.column_text(4));
  return link;
}

Result<std::vector<WorkSessionLinkedDevice>> collect_work_session_link_rows(
    SqliteConnection& connection, std::string_view work_session_id) {
  // A link whose unlinked_at is set is left out by the statement, so a Work Session with only
  // closed links gives an empty list, the same as one that never had a link.
  return collect_rows_sql(connection, kOpenWorkSessionLinksSql, {work_session_id},
                          map_work_session_link_row);
}

RowResult<TroubleshootingContextRecord> query_troubleshooting_context_row(
    SqliteConnection& connection, std::string_view work_session_id) {
  // A Work Session may have no context form yet; that comes back as the no-row outcome and not as
  // a record of empty texts.
  return query_one_row_sql(connection,
                           "SELECT work_session_id, ticket, problem, impact, next_step, "
                           "investigation_status, updated_at FROM troubleshooting_contexts "
                           "WHERE work_session_id = ?1",
                           {work_session_id}, map_troubleshooting_context_row);
}

RowResult<ProvisioningContextRecord> query_provisioning_context_row(
    SqliteConnection& connection, std::string_view work_session_id) {
  return query_one_row_sql(connection,
                           "SELECT work_session_id, customer, circuit_identifier, "
                           "order_reference, product, bandwidth, endpoints, next_step, "
                           "provisioning_status, updated_at FROM provisioning_contexts "
                           "WHERE work_session_id = ?1",
                           {work_session_id}, map_provisioning_context_row);
}

// Reads the columns in the order of kTimelineEventColumnsSql. The optional reads keep NULL apart
// from an empty text, and work_session_id is among them because an event may belong to no Work
// Session.
Result<OperationalTimelineEventRecord> map_timeline_event_row(const SqliteStatement& row) {
  OperationalTimelineEventRecord event;
  ASSIGN_OR_RETURN(event.id, row.column_text(0));
  ASSIGN_OR_RETURN(event.work_session_id, row.column_optional_text(1));
  ASSIGN_OR_RETURN(event.event_type, row.column_text(2));
  ASSIGN_OR_RETURN(event.device_id, row.column_optional_text(3));
  ASSIGN_OR_RETURN(event.hostname, row.column_optional_text(4));
  ASSIGN_OR_RETURN(event.management_ip, row.column_optional_text(5));
  ASSIGN_OR_RETURN(event.terminal_session_id, row.column_optional_text(6));
  ASSIGN_OR_RETURN(event.session_history_id, row.column_optional_text(7));
  ASSIGN_OR_RETURN(event.command, row.column_optional_text(8));
  ASSIGN_OR_RETURN(event.output, row.column_text(9));
  ASSIGN_OR_RETURN(event.raw_terminal_output, row.column_text(10));
  // The read and the parse fail differently: a value of the wrong type, such as a blob, fails the
  // whole row here, while a text that does not parse only leaves output_summary absent below.
  ASSIGN_OR_RETURN(const std::optional<std::string> summary_json, row.column_optional_text(11));
  if (summary_json) event.output_summary = parse_timeline_output_summary_column(*summary_json);
  ASSIGN_OR_RETURN(event.summary, row.column_text(12));
  ASSIGN_OR_RETURN(event.occurred_at, row.column_text(13));
  return event;
}

RowResult<OperationalTimelineEventRecord> query_timeline_event_row(SqliteConnection& connection,
                                                                   std::string_view event_id) {
  return query_one_row_sql(connection, kTimelineByIdSql, {event_id}, map_timeline_event_row);
}

Result<std::vector<OperationalTimelineEventRecord>> collect_timeline_event_rows(
    SqliteConnection& connection, std::optional<std::string_view> work_session_id,
    std::int64_t limit) {
  // Two statements are needed, as binding NULL to "work_session_id = ?1" would match nothing in
  // SQL. Events without a Work Session therefore show up only in the list of all events.
  if (work_session_id) {
    return collect_rows_sql(connection, kTimelineOfWorkSessionSql, {*work_session_id, limit},
                            map_timeline_event_row);
  }
  return collect_rows_sql(connection, kTimelineAllSql, {limit}, map_timeline_event_row);
}

// Reads the columns in the order of kEvidenceColumnsSql. Unlike a timeline event, evidence must
// have a work_session_id; command and note are optional, so an empty command stays different from
// none.
Result<OperationalEvidenceRecord> map_evidence_row(const SqliteStatement& row) {
  OperationalEvidenceRecord evidence;
  ASSIGN_OR_RETURN(evidence.id, row.column_text(0));
  ASSIGN_OR_RETURN(evidence.work_session_id, row.column_text(1));
  ASSIGN_OR_RETURN(evidence.device_id, row.column_optional_text(2));
  ASSIGN_OR_RETURN(evidence.hostname, row.column_optional_text(3));
  ASSIGN_OR_RETURN(evidence.management_ip, row.column_optional_text(4));
  ASSIGN_OR_RETURN(evidence.terminal_session_id, row.column_optional_text(5));
  ASSIGN_OR_RETURN(evidence.session_history_id, row.column_optional_text(6));
  ASSIGN_OR_RETURN(evidence.command, row.column_optional_text(7));
  ASSIGN_OR_RETURN(evidence.output_excerpt, row.column_text(8));
  ASSIGN_OR_RETURN(evidence.note, row.column_optional_text(9));
  ASSIGN_OR_RETURN(evidence.captured_at, row.column_text(10));
  return evidence;
}

RowResult<OperationalEvidenceRecord> query_evidence_row(SqliteConnection& connection,
                                                        std::string_view evidence_id) {
  return query_one_row_sql(connection, kEvidenceByIdSql, {evidence_id}, map_evidence_row);
}

Result<std::vector<OperationalEvidenceRecord>> collect_evidence_rows(
    SqliteConnection& connection, std::string_view work_session_id, std::int64_t limit) {
  // The parameters are bound by position: the Work Session is ?1 and the limit ?2, as in the
  // timeline list of one Work Session.
  return collect_rows_sql(connection, kEvidenceOfWorkSessionSql, {work_session_id, limit},
                          map_evidence_row);
}

}  // namespace halvion
