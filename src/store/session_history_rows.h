// Rows of the recorded terminal sessions and of their captured commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "records/session_history_records.h"
#include "store/row_query.h"
#include "store/sql_text.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The 12 session columns: id, work_session_id, device_id, hostname, management_ip, vendor,
// role, location, started_at, ended_at, status, raw_terminal_stream. commands stays empty.
Result<SessionHistoryRecord> map_session_history_row(const SqliteStatement& row);

// The 17 command columns: work_session_id, command, raw_input, submitted_command,
// normalized_command, normalization_confidence, parser_version, raw_terminal_output,
// timestamp, ended_at, output, output_bytes, output_truncated, output_lines, has_output,
// has_error, has_warning. An empty submitted or normalized command falls back to the
// command; the output summary is always present.
Result<SessionHistoryCommandRecord> map_session_history_command_row(const SqliteStatement& row);

// What a read of recordings brings of the terminal's own texts: each recording's raw stream and
// each command's raw output, megabytes each, which only a whole recording's reader needs (the
// export, the trace, the Session History dialog). Left out, the SQL selects an empty text in
// their place, so the same mappings read the rows and nothing of them leaves the database.
enum class RawTerminalText { included, left_out };

// The columns of the two statements, for callers that filter further; each in both forms.
inline constexpr SqlText kSessionHistoryColumnsBeforeStreamSql(
    "id, work_session_id, device_id, hostname, management_ip, vendor, role, location, "
    "started_at, ended_at, status, ");
// The stream is the recording row's own followed by the parts later saves added, in order.
inline constexpr auto kSessionHistoryColumnsSql =
    kSessionHistoryColumnsBeforeStreamSql +
    "raw_terminal_stream || coalesce((SELECT group_concat(data, '') FROM (SELECT data FROM "
    "session_history_stream_parts p WHERE p.session_id = session_history_sessions.id "
    "ORDER BY p.part_index)), '') AS raw_terminal_stream";
inline constexpr auto kSessionHistoryColumnsWithoutRawSql =
    kSessionHistoryColumnsBeforeStreamSql + "'' AS raw_terminal_stream";
inline constexpr SqlText kSessionHistoryCommandColumnsBeforeOutputSql(
    "work_session_id, command, raw_input, submitted_command, normalized_command, "
    "normalization_confidence, parser_version, ");
inline constexpr SqlText kSessionHistoryCommandColumnsAfterOutputSql(
    ", timestamp, ended_at, output, output_bytes, output_truncated, output_lines, has_output, "
    "has_error, has_warning");
inline constexpr auto kSessionHistoryCommandColumnsSql =
    kSessionHistoryCommandColumnsBeforeOutputSql + "raw_terminal_output" +
    kSessionHistoryCommandColumnsAfterOutputSql;
inline constexpr auto kSessionHistoryCommandColumnsWithoutRawSql =
    kSessionHistoryCommandColumnsBeforeOutputSql + "'' AS raw_terminal_output" +
    kSessionHistoryCommandColumnsAfterOutputSql;

// Every command of one session (?1), in capture order.
inline constexpr auto kSessionHistoryCommandsOfSessionSql =
    "SELECT " + kSessionHistoryCommandColumnsSql +
    " FROM session_history_commands WHERE session_id = ?1 ORDER BY command_index ASC";

// A list of session rows from `statement` (one of the statements below or the caller's own
// over the same columns), without their commands.
Result<std::vector<SessionHistoryRecord>> collect_session_history_rows(SqliteStatement& statement,
                                                                       const SqlParams& params);
// A list of command rows from `statement`.
Result<std::vector<SessionHistoryCommandRecord>> collect_session_history_command_rows(
    SqliteStatement& statement, const SqlParams& params);

// The newest `limit` sessions, latest start first.
Result<std::vector<SessionHistoryRecord>> collect_recent_session_history_rows(
    SqliteConnection& connection, std::int64_t limit);
// The sessions of one Work Session: those that carry its id and those with any command that
// carries it, latest start first.
Result<std::vector<SessionHistoryRecord>> collect_work_session_history_rows(
    SqliteConnection& connection, std::string_view work_session_id, RawTerminalText raw);
// Fills the commands of each of `sessions` from one statement of `command_sql` (over the 17
// command columns), run with the parameters `params_of` gives for that session. The first
// failure ends the filling.
Status fill_session_history_commands(SqliteConnection& connection, std::string_view command_sql,
                                     std::vector<SessionHistoryRecord>& sessions,
                                     const std::function<SqlParams(const SessionHistoryRecord&)>& params_of);
}  // namespace halvion
