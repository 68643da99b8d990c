/*
 * Answers two read-only requests about one Work Session: its full export as quoted JSON text, and
 * a set of counted figures. Each handler opens its own inventory connection, begins a deferred
 * transaction so that its several queries agree, passes that connection to the code that reads,
 * and commits before returning. The export is read and written by
 * write_work_session_export_answer, while the summary is counted here from the loaded session,
 * recordings, events and evidence. The last function ties both handlers to their command names.
 */
#include "worksessions/work_session_export_commands.h"

#include <set>
#include <string_view>
#include <vector>

#include "base/unicode_text.h"
#include "records/work_session_export.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "store/work_session_companion_rows.h"
#include "worksessions/activity_lists.h"
#include "worksessions/list_limits.h"
#include "worksessions/work_session_export_answer.h"
#include "worksessions/work_session_export_package.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

// From the start to the end, else the archiving, else now; never below 0. A start the
// database cannot read as a time gives NULL, which fails as an integer.
constexpr char kDurationSql[] =
    "SELECT MAX(0, CAST(strftime('%s', COALESCE(ended_at, archived_at, 'now')) AS INTEGER) - "
    "CAST(strftime('%s', started_at) AS INTEGER)) FROM work_sessions WHERE id = ?1";

// The reads of one report see one state of the database: a command writing between two of
// them cannot make the parts disagree.
Result<SqlTransaction> begin_snapshot(SqliteConnection& connection) {
  // A deferred SQLite transaction fixes its view of the data at the first read, not at this call,
  // and asks for no write lock while nothing writes.
  return with_inventory_db_error(SqlTransaction::begin(connection, TransactionMode::deferred));
}

// The device id when it is not blank, else the management address when that is not, else
// none; kept as stored, so keys differing only in blanks or letter case are two devices.
void add_device_key(std::set<std::string, std::less<>>& keys, const std::string& device_id,
                    const std::string& management_ip) {
  // Trimming only decides whether a value is blank; the untrimmed text goes into the set. When
  // both values are blank nothing is inserted, so that device is not counted.
  if (!trim_unicode_whitespace(device_id).empty()) {
    keys.insert(device_id);
  } else if (!trim_unicode_whitespace(management_ip).empty()) {
    keys.insert(management_ip);
  }
}

// Runs several queries, so the caller must already hold a transaction on this connection. The
// session is loaded first, which makes an unknown id fail as not found before anything is counted.
Result<WorkSessionSummary> summarize(SqliteConnection& connection, std::string_view id) {
  ASSIGN_OR_RETURN(const WorkSessionRecord session, work_session_load(connection, id));
  // Only the recordings' devices and their commands' summaries are counted.
  ASSIGN_OR_RETURN(const std::vector<SessionHistoryRecord> recordings,
                   session_history_list_for_work_session(connection, id,
                                                         RawTerminalText::left_out));
  // The figures for events and evidence are the sizes of these lists, so a row limit here would
  // cap them.
  ASSIGN_OR_RETURN(const std::vector<OperationalTimelineEventRecord> events,
                   list_timeline_events(connection, id, kEveryRow));
  ASSIGN_OR_RETURN(const std::vector<OperationalEvidenceRecord> evidence,
                   with_inventory_db_error(collect_evidence_rows(connection, id, kEveryRow)));

  WorkSessionSummary summary;
  summary.work_session_id = session.id;
  summary.active_duration_seconds = session.active_duration_seconds;
  summary.started_at = session.started_at;
  summary.ended_at = session.ended_at;

  // Links and recordings share one set, so a linked device that was also recorded counts once.
  std::set<std::string, std::less<>> device_keys;
  for (const WorkSessionLinkedDevice& link : session.linked_devices) {
    add_device_key(device_keys, link.device_id, link.management_ip);
  }
  for (const SessionHistoryRecord& recording : recordings) {
    add_device_key(device_keys, recording.device_id, recording.management_ip);
    for (const SessionHistoryCommandRecord& command : recording.commands) {
      ++summary.commands;
      // A command without an output summary still counts as a command. One whose summary has both
      // flags adds to warnings and to errors.
      if (!command.output_summary) continue;
      if (command.output_summary->has_warning) ++summary.warnings;
      if (command.output_summary->has_error) ++summary.errors;
    }
  }
  summary.devices_involved = device_keys.size();
  summary.terminal_sessions = recordings.size();

  ASSIGN_OR_RETURN(summary.duration_seconds,
                   with_inventory_db_error(
                       query_one_row_sql(connection, kDurationSql, {id},
                                         [](const SqliteStatement& row) {
                                           return row.column_int64(0);
                                         })
                           .to_result()));

  // Events of other types count only in timeline_events, so these two figures need not add up to
  // it.
  for (const OperationalTimelineEventRecord& event : events) {
    if (event.event_type == "provisioning_activity") ++summary.provisioning_activity_count;
    if (event.event_type == "troubleshooting_activity") ++summary.troubleshooting_activity_count;
  }
  summary.timeline_events = events.size();
  summary.evidence = evidence.size();
  return summary;
}

}  // namespace

Result<QuotedJsonText> work_session_export(const std::string& work_session_id,
                                           const ApplicationHandle& app) {
  // Declared before the transaction so that it outlives it: locals are destroyed in reverse order.
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  ASSIGN_OR_RETURN(SqlTransaction snapshot, begin_snapshot(connection));
  ASSIGN_OR_RETURN(QuotedJsonText answer,
                   write_work_session_export_answer(connection, work_session_id));
  RETURN_IF_ERROR(with_inventory_db_error(snapshot.commit()));
  return answer;
}

Result<WorkSessionSummary> work_session_summary(const std::string& work_session_id,
                                                const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  ASSIGN_OR_RETURN(SqlTransaction snapshot, begin_snapshot(connection));
  ASSIGN_OR_RETURN(WorkSessionSummary summary, summarize(connection, work_session_id));
  RETURN_IF_ERROR(with_inventory_db_error(snapshot.commit()));
  return summary;
}

// The parameter descriptions follow the order of each handler's parameters: first the text under
// the key workSessionId, then the application handle.
CommandRows work_session_export_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("work_session_export", work_session_export,
                              arg<std::string>("workSessionId"), app_param));
  rows.push_back(sync_command("work_session_summary", work_session_summary,
                              arg<std::string>("workSessionId"), app_param));
  return rows;
}

}  // namespace halvion
