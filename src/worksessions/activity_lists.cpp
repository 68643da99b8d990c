/*
 * Reads the timeline events, evidence and terminal recordings that belong to a Work Session. The
 * timeline and evidence lists first confirm that a given Work Session exists, so an unknown id is
 * an error and not an empty list. Recordings are read in two steps, the recording rows and then
 * the commands of each, and both recording functions pick commands by the same rule. Database
 * failures pass through with_inventory_db_error on their way to the caller.
 */
#include "worksessions/activity_lists.h"

#include <cstddef>
#include <string>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/session_history_rows.h"
#include "store/sql_text.h"
#include "store/work_session_companion_rows.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

// The commands of recording ?1 that count for Work Session ?2; ?3 is 1 when the recording is
// that Work Session's own.
template <std::size_t N>
constexpr auto commands_of_work_session_sql(const SqlText<N>& columns) {
  // A command tagged with a Work Session counts for that one. Untagged commands count for the
  // recording's own Work Session, but only while no command of the recording is tagged. With two
  // untagged commands in a recording of W1, W1 gets both; once one is tagged W2, W2 gets that one
  // and W1 gets none. NULL and '' both mean untagged.
  return "SELECT " + columns +
         " FROM session_history_commands WHERE session_id = ?1 AND (work_session_id = ?2 OR "
         "(?3 = 1 AND (work_session_id IS NULL OR work_session_id = '') AND NOT EXISTS ("
         "SELECT 1 FROM session_history_commands c2 WHERE c2.session_id = ?1 "
         "AND c2.work_session_id IS NOT NULL AND c2.work_session_id <> ''))) "
         "ORDER BY command_index ASC";
}
constexpr auto kCommandsOfWorkSessionSql =
    commands_of_work_session_sql(kSessionHistoryCommandColumnsSql);
// Shares the condition and order of the statement above, so leaving out the raw text cannot change
// which commands are listed.
constexpr auto kCommandsOfWorkSessionWithoutRawSql =
    commands_of_work_session_sql(kSessionHistoryCommandColumnsWithoutRawSql);

}  // namespace

Result<std::vector<OperationalTimelineEventRecord>> list_timeline_events(
    SqliteConnection& connection, std::optional<std::string_view> work_session_id,
    std::int64_t limit) {
  // Without an id there is no Work Session to check, and the empty optional goes on to the query.
  if (work_session_id) RETURN_IF_ERROR(work_session_ensure_exists(connection, *work_session_id));
  return with_inventory_db_error(collect_timeline_event_rows(connection, work_session_id, limit));
}

Result<std::vector<OperationalEvidenceRecord>> list_evidence(SqliteConnection& connection,
                                                             std::string_view work_session_id,
                                                             std::int64_t limit) {
  const std::string_view id = trim_unicode_whitespace(work_session_id);
  // A blank id is answered with an empty list before the existence check, which would otherwise
  // decide the outcome. From here on the trimmed id is used.
  if (id.empty()) return std::vector<OperationalEvidenceRecord>();
  RETURN_IF_ERROR(work_session_ensure_exists(connection, id));
  return with_inventory_db_error(collect_evidence_rows(connection, id, limit));
}

namespace {

SqlParams commands_of_work_session_params(const SessionHistoryRecord& session,
                                          std::string_view work_session_id) {
  // Becomes ?3 of the statement: 0 shuts off the branch for untagged commands, leaving those
  // tagged with this Work Session.
  const int belongs = session.work_session_id == work_session_id ? 1 : 0;
  return {session.id, work_session_id, belongs};
}

}  // namespace

Result<std::vector<SessionHistoryRecord>> session_history_list_for_work_session(
    SqliteConnection& connection, std::string_view work_session_id, RawTerminalText raw) {
  ASSIGN_OR_RETURN(std::vector<SessionHistoryRecord> sessions,
                   with_inventory_db_error(
                       collect_work_session_history_rows(connection, work_session_id, raw)));
  const std::string_view commands_sql = raw == RawTerminalText::included
                                            ? kCommandsOfWorkSessionSql.view()
                                            : kCommandsOfWorkSessionWithoutRawSql.view();
  // Parameters are built anew for each recording, since both its id and whether it is the Work
  // Session's own can differ within one list.
  RETURN_IF_ERROR(with_inventory_db_error(fill_session_history_commands(
      connection, commands_sql, sessions,
      [&](const SessionHistoryRecord& session) {
        return commands_of_work_session_params(session, work_session_id);
      })));
  return sessions;
}

Status session_history_complete_for_work_session(SqliteConnection& connection,
                                                 std::string_view work_session_id,
                                                 SessionHistoryRecord& recording) {
  // Fetches the stream by the recording's id, which must already be set. A failure here returns
  // before any commands are read.
  ASSIGN_OR_RETURN(recording.raw_terminal_stream,
                   with_inventory_db_error(
                       query_one_row_sql(connection,
                                         "SELECT raw_terminal_stream FROM "
                                         "session_history_sessions WHERE id = ?1",
                                         {recording.id},
                                         [](const SqliteStatement& row) -> Result<std::string> {
                                           return row.column_text(0);
                                         })
                           .to_result()));
  // The filling function works on a list, so the recording is moved into a list of one and back
  // out again.
  std::vector<SessionHistoryRecord> one;
  one.push_back(std::move(recording));
  // The status is held and not returned at once: the recording has to be moved back first, or a
  // failure would leave the caller with a moved-from record.
  const Status filled = with_inventory_db_error(fill_session_history_commands(
      connection, kCommandsOfWorkSessionSql.view(), one, [&](const SessionHistoryRecord& session) {
        return commands_of_work_session_params(session, work_session_id);
      }));
  recording = std::move(one.front());
  return filled;
}

}  // namespace halvion
