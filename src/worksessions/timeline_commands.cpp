/*
 * Puts one event into the timeline table or reads events back, and offers both to the page as
 * commands. A recording runs in one pass: the texts are normalised, the Work Session's guard is
 * asked, an id is made, the row is inserted and then read again for the answer. The guard and the
 * insert share one optional time, where no value means the database's own now. The first step that
 * fails ends the command with its error.
 */
#include "worksessions/timeline_commands.h"

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/work_session_companion_rows.h"
#include "worksessions/activity_inserts.h"
#include "worksessions/activity_lists.h"
#include "worksessions/activity_texts.h"
#include "worksessions/row_id.h"
#include "worksessions/timeline_event_type.h"
#include "worksessions/work_session_guards.h"
#include "worksessions/work_session_store.h"

namespace halvion {

Result<OperationalTimelineEventRecord> operational_timeline_record(
    const OperationalTimelineEventRequest& event, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  ASSIGN_OR_RETURN(const std::string event_type, normalize_timeline_event_type(event.event_type));
  // An absent or blank id becomes no value here, which skips the guards below and stores NULL.
  const std::optional<std::string_view> work_session_id =
      trimmed_if_present(event.work_session_id);
  const std::string_view summary = trim_unicode_whitespace(event.summary);
  if (summary.empty()) return make_error("Timeline event summary is required.");
  // Blank and CURRENT_TIMESTAMP both give no value, so the guard below judges the event as
  // happening now.
  const std::optional<std::string> occurred_at = given_activity_time(event.occurred_at);
  if (work_session_id) {
    if (is_lifecycle_timeline_event_type(event_type)) {
      RETURN_IF_ERROR(work_session_ensure_exists(connection, *work_session_id));
    } else {
      RETURN_IF_ERROR(work_session_ensure_accepts_activity(connection, *work_session_id,
                                                           occurred_at, "timeline events"));
    }
  }
  ASSIGN_OR_RETURN(const std::string id, generate_row_id(connection, kTimelineEventIds));
  // Without an output summary this stays empty and the column gets NULL, not an empty text.
  std::optional<std::string> summary_json;
  if (event.output_summary) {
    summary_json.emplace();
    serialize_session_command_output_summary(*event.output_summary, *summary_json);
  }
  // The values must follow the order of the statement's placeholders. Output and raw output go in
  // untrimmed, because their white space and line ends are part of what the terminal showed.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection, kInsertTimelineEventSql,
      {id, work_session_id ? SqlParam(*work_session_id) : SqlParam(nullptr), event_type,
       trimmed_or_null(event.device_id), trimmed_or_null(event.hostname),
       trimmed_or_null(event.management_ip), trimmed_or_null(event.terminal_session_id),
       trimmed_or_null(event.session_history_id), trimmed_or_null(event.command), event.output,
       event.raw_terminal_output, summary_json ? SqlParam(*summary_json) : SqlParam(nullptr),
       summary, occurred_at ? SqlParam(*occurred_at) : SqlParam(nullptr)})));
  // The answer comes from the row, not from the request, since the database may have filled in the
  // time.
  RowResult<OperationalTimelineEventRecord> stored = query_timeline_event_row(connection, id);
  if (stored.is_no_row()) return make_error("Timeline event not found.");
  return with_inventory_db_error(std::move(stored).to_result());
}

Result<std::vector<OperationalTimelineEventRecord>> operational_timeline_list(
    const std::optional<std::string>& work_session_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return list_timeline_events(connection, trimmed_if_present(work_session_id), kPageListLimit);
}

CommandRows timeline_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("operational_timeline_record", operational_timeline_record,
                              arg<OperationalTimelineEventRequest>("event"), app_param));
  rows.push_back(sync_command("operational_timeline_list", operational_timeline_list,
                              arg<std::optional<std::string>>("workSessionId"), app_param));
  return rows;
}

}  // namespace halvion
