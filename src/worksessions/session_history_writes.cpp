/*
 * Turns a recording and its commands into bound values for the session history tables, leaving the
 * transaction to the caller. Recording values are only built here, and the caller runs its own
 * statement with them. Commands are written here by one prepared statement, run once for each
 * command that is not blank, with some columns filled by the caller's chooser. The recording's row
 * should be in place first, as the save does, since command rows refer to it by session id.
 */
#include "worksessions/session_history_writes.h"

#include <optional>
#include <string>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "worksessions/activity_texts.h"
#include "worksessions/command_output_summary.h"

namespace halvion {
namespace {

const std::string kInsertCommandSql =
    "INSERT INTO session_history_commands (session_id, command_index, work_session_id, "
    "command, raw_input, submitted_command, normalized_command, normalization_confidence, "
    "parser_version, raw_terminal_output, timestamp, ended_at, output, output_bytes, "
    "output_truncated, output_lines, has_output, has_error, has_warning) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
    "?19)";

// In the update, a bare column name means the stored row and `excluded` the incoming one: stored
// "ab" with incoming "cd" becomes "abcd". Sending output already stored would therefore double it.
// This string is built from the insert above, which must stay defined first.
const std::string kAppendCommandOutputSql =
    kInsertCommandSql +
    " ON CONFLICT(session_id, command_index) DO UPDATE SET "
    "work_session_id = excluded.work_session_id, command = excluded.command, "
    "raw_input = excluded.raw_input, submitted_command = excluded.submitted_command, "
    "normalized_command = excluded.normalized_command, "
    "normalization_confidence = excluded.normalization_confidence, "
    "parser_version = excluded.parser_version, "
    "raw_terminal_output = raw_terminal_output || excluded.raw_terminal_output, "
    "timestamp = excluded.timestamp, ended_at = excluded.ended_at, output = excluded.output, "
    "output_bytes = excluded.output_bytes, output_truncated = excluded.output_truncated, "
    "output_lines = excluded.output_lines, has_output = excluded.has_output, "
    "has_error = excluded.has_error, has_warning = excluded.has_warning, "
    "updated_at = CURRENT_TIMESTAMP";

}  // namespace

SqlParams session_history_recording_values(std::string_view id, SqlParam work_session_id,
                                           const SessionHistoryRecord& recording) {
  // Values bind by position, ?1 to ?12, so two swapped texts would be stored without an error. The
  // stream stays untrimmed because a continuing save compares its stored byte length with the
  // count the caller gives.
  return {id,
          work_session_id,
          trim_unicode_whitespace(recording.device_id),
          trim_unicode_whitespace(recording.hostname),
          trim_unicode_whitespace(recording.management_ip),
          trim_unicode_whitespace(recording.vendor),
          trim_unicode_whitespace(recording.role),
          trim_unicode_whitespace(recording.location),
          trim_unicode_whitespace(recording.started_at),
          text_or_null(recording.ended_at),
          trim_unicode_whitespace(recording.status),
          recording.raw_terminal_stream};
}

// An error ends the walk with earlier rows already written, so callers need a transaction to undo
// them.
Result<std::uint64_t> insert_session_history_commands(
    SqliteConnection& connection, std::string_view session_id,
    const std::vector<SessionHistoryCommandRecord>& commands,
    const SessionHistoryCommandChooser& choose, CommandOutputWrite write,
    std::size_t first_number) {
  ASSIGN_OR_RETURN(SqliteStatement insert,
                   with_inventory_db_error(connection.prepare(
                       write == CommandOutputWrite::append ? kAppendCommandOutputSql
                                                           : kInsertCommandSql)));
  std::uint64_t stored = 0;
  for (std::size_t index = 0; index < commands.size(); ++index) {
    const SessionHistoryCommandRecord& command = commands[index];
    const std::string_view text = trim_unicode_whitespace(command.command);
    // The index still advances: from number 5, the texts "a", "" and "b" fill rows 5 and 7, and
    // the answer is 2.
    if (text.empty()) continue;
    const SessionHistoryCommandChoices chosen = choose(command, text);
    const SessionCommandOutputSummary summary = effective_output_summary(command);
    // A missing confidence becomes NULL, which keeps it distinct from a real 0.
    const SqlParam confidence = command.normalization_confidence
                                    ? SqlParam(*command.normalization_confidence)
                                    : SqlParam(nullptr);
    // The order follows the 19 columns of the insert, and both statements share it.
    RETURN_IF_ERROR(with_inventory_db_error(execute_statement(
        insert,
        {session_id, static_cast<std::int64_t>(first_number + index), chosen.work_session_id, text,
         command.raw_input, chosen.submitted_command, chosen.normalized_command, confidence,
         chosen.parser_version, command.raw_terminal_output,
         trim_unicode_whitespace(command.timestamp), text_or_null(command.ended_at), command.output,
         summary.output_bytes, summary.truncated ? 1 : 0, summary.output_lines,
         summary.has_output ? 1 : 0, summary.has_error ? 1 : 0, summary.has_warning ? 1 : 0})));
    ++stored;
  }
  return stored;
}

}  // namespace halvion
