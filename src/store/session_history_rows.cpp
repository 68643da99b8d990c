/*
 * Reads stored terminal sessions and their commands out of SQLite into records. The two row
 * mappers take columns by position, so each query given to them must select its columns in the
 * order they expect. The collect functions run a statement through a mapper and return sessions
 * without their commands; fill_session_history_commands then adds those with a second query, run
 * once per session.
 */
#include "store/session_history_rows.h"

#include <cstddef>
#include <string>

namespace halvion {

namespace {

// The sort compares started_at as text, so newest first holds as long as the stored times share
// one sortable form.
const std::string kRecentSessionsSql = std::string("SELECT ") +
                                       kSessionHistoryColumnsSql.c_str() +
                                       " FROM session_history_sessions"
                                       " ORDER BY started_at DESC LIMIT ?1";

// Each session once, whether it carries the id or only one of its commands does.
template <std::size_t N>
constexpr auto work_session_sessions_sql(const SqlText<N>& columns) {
  // Both uses of ?1 take the same single bound value. IN tests membership, so a session with three
  // matching commands still gives one row, where a join would give three.
  return "SELECT " + columns +
         " FROM session_history_sessions WHERE work_session_id = ?1 OR id IN ("
         "SELECT session_id FROM session_history_commands WHERE work_session_id = ?1) "
         "ORDER BY started_at DESC";
}
// Both column lists feed the same mapper, so the one without the raw text must still fill position
// 11, where the mapper reads the raw terminal stream.
constexpr auto kWorkSessionSessionsSql = work_session_sessions_sql(kSessionHistoryColumnsSql);
constexpr auto kWorkSessionSessionsWithoutRawSql =
    work_session_sessions_sql(kSessionHistoryColumnsWithoutRawSql);

}  // namespace

// Positions 0 to 11 follow the session column list; a column inserted there shifts every number
// after it. The first column that fails to read ends the mapping with its error.
Result<SessionHistoryRecord> map_session_history_row(const SqliteStatement& row) {
  SessionHistoryRecord session;
  ASSIGN_OR_RETURN(session.id, row.column_text(0));
  ASSIGN_OR_RETURN(session.work_session_id, row.column_optional_text(1));
  ASSIGN_OR_RETURN(session.device_id, row.column_text(2));
  ASSIGN_OR_RETURN(session.hostname, row.column_text(3));
  ASSIGN_OR_RETURN(session.management_ip, row.column_text(4));
  ASSIGN_OR_RETURN(session.vendor, row.column_text(5));
  ASSIGN_OR_RETURN(session.role, row.column_text(6));
  ASSIGN_OR_RETURN(session.location, row.column_text(7));
  ASSIGN_OR_RETURN(session.started_at, row.column_text(8));
  ASSIGN_OR_RETURN(session.ended_at, row.column_optional_text(9));
  ASSIGN_OR_RETURN(session.status, row.column_text(10));
  ASSIGN_OR_RETURN(session.raw_terminal_stream, row.column_text(11));
  return session;
}

// The numbers are positions in the command query, not the order of reading. Moving a column in the
// query means changing its number here and leaving the line where it is.
Result<SessionHistoryCommandRecord> map_session_history_command_row(const SqliteStatement& row) {
  SessionHistoryCommandRecord command;
  SessionCommandOutputSummary summary;
  // The command and the numbers of its summary come first; which bad column is reported
  // follows this order.
  ASSIGN_OR_RETURN(command.command, row.column_text(1));
  ASSIGN_OR_RETURN(command.submitted_command, row.column_text(3));
  ASSIGN_OR_RETURN(command.normalized_command, row.column_text(4));
  ASSIGN_OR_RETURN(command.output_bytes, row.column_int64(11));
  ASSIGN_OR_RETURN(command.output_truncated, row.column_flag(12));
  ASSIGN_OR_RETURN(summary.output_lines, row.column_int64(13));
  ASSIGN_OR_RETURN(summary.has_output, row.column_flag(14));
  ASSIGN_OR_RETURN(summary.has_error, row.column_flag(15));
  ASSIGN_OR_RETURN(summary.has_warning, row.column_flag(16));
  ASSIGN_OR_RETURN(command.work_session_id, row.column_optional_text(0));
  ASSIGN_OR_RETURN(command.raw_input, row.column_text(2));
  ASSIGN_OR_RETURN(command.normalization_confidence, row.column_optional_double(5));
  ASSIGN_OR_RETURN(command.parser_version, row.column_text(6));
  ASSIGN_OR_RETURN(command.raw_terminal_output, row.column_text(7));
  ASSIGN_OR_RETURN(command.timestamp, row.column_text(8));
  ASSIGN_OR_RETURN(command.ended_at, row.column_optional_text(9));
  ASSIGN_OR_RETURN(command.output, row.column_text(10));
  // Only an empty text falls back; a blank is a command of its own.
  if (command.submitted_command.empty()) command.submitted_command = command.command;
  // Each field falls back on its own, and to the command itself: with command "sh ver", an empty
  // submitted text and a normalized "show version", the submitted text becomes "sh ver" and the
  // normalized one stays.
  if (command.normalized_command.empty()) command.normalized_command = command.command;
  // The size and the truncation flag are held in both the command and its summary; copying them
  // from the columns already read keeps the two in agreement.
  summary.output_bytes = command.output_bytes;
  summary.truncated = command.output_truncated;
  command.output_summary = summary;
  return command;
}

Result<std::vector<SessionHistoryRecord>> collect_session_history_rows(SqliteStatement& statement,
                                                                       const SqlParams& params) {
  return collect_rows(statement, params, map_session_history_row);
}

Result<std::vector<SessionHistoryCommandRecord>> collect_session_history_command_rows(
    SqliteStatement& statement, const SqlParams& params) {
  return collect_rows(statement, params, map_session_history_command_row);
}

Result<std::vector<SessionHistoryRecord>> collect_recent_session_history_rows(
    SqliteConnection& connection, std::int64_t limit) {
  // SQLite takes a negative LIMIT as no limit at all, while 0 gives no rows.
  ASSIGN_OR_RETURN(SqliteStatement statement, connection.prepare(kRecentSessionsSql));
  return collect_session_history_rows(statement, {limit});
}

Result<std::vector<SessionHistoryRecord>> collect_work_session_history_rows(
    SqliteConnection& connection, std::string_view work_session_id, RawTerminalText raw) {
  // The views point into constants that live as long as the program, so they stay valid while the
  // statement is prepared.
  const std::string_view sql = raw == RawTerminalText::included
                                   ? kWorkSessionSessionsSql.view()
                                   : kWorkSessionSessionsWithoutRawSql.view();
  ASSIGN_OR_RETURN(SqliteStatement statement, connection.prepare(sql));
  return collect_session_history_rows(statement, {work_session_id});
}

Status fill_session_history_commands(
    SqliteConnection& connection, std::string_view command_sql,
    std::vector<SessionHistoryRecord>& sessions,
    const std::function<SqlParams(const SessionHistoryRecord&)>& params_of) {
  // Prepared once and run again with new parameters for each session. Because this comes before
  // the loop, a faulty query is reported even when there are no sessions.
  ASSIGN_OR_RETURN(SqliteStatement commands, connection.prepare(command_sql));
  for (SessionHistoryRecord& session : sessions) {
    // Replaces whatever commands the session held. An error returns at once, so sessions before
    // the failing one are already filled and those after it are untouched.
    ASSIGN_OR_RETURN(session.commands, collect_session_history_command_rows(
                                           commands, params_of(session)));
  }
  return ok_status();
}

}  // namespace halvion
