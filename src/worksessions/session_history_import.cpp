/*
 * Writes one imported recording and then its commands over the caller's connection, so both belong
 * to whatever transaction the caller has open. The recording row goes first, and an error there
 * returns before a command is written. Recording and commands go through the same id mapping, each
 * with its own value.
 */
#include "worksessions/session_history_import.h"

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "worksessions/session_history_writes.h"

namespace halvion {
namespace {

// A plain INSERT, so a taken id fails rather than overwriting. The twelve placeholders must match
// the column list and session_history_recording_values in number and order.
const std::string kInsertRecordingSql =
    std::string("INSERT INTO session_history_sessions (") + kSessionHistoryRecordingColumns +
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";

// The trimmed text, or `fallback` when that is empty.
std::string_view trimmed_or(std::string_view text, std::string_view fallback) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  return trimmed.empty() ? fallback : trimmed;
}

}  // namespace

SqlParam map_imported_work_session_id(const std::optional<std::string>& value,
                                      std::string_view old_id, std::string_view new_id) {
  // Only the stored value is trimmed, so `old_id` must arrive trimmed: " ws-1 " matches "ws-1",
  // but not the other way round.
  if (!value || trim_unicode_whitespace(*value) != old_id) return nullptr;
  return new_id;
}

Result<std::uint64_t> session_history_insert_imported(SqliteConnection& connection,
                                                      const SessionHistoryRecord& recording,
                                                      std::string_view new_id,
                                                      std::string_view old_work_session_id,
                                                      std::string_view new_work_session_id) {
  RETURN_IF_ERROR(with_inventory_db_error(
      execute_sql(connection, kInsertRecordingSql,
                  session_history_recording_values(
                      new_id,
                      map_imported_work_session_id(recording.work_session_id, old_work_session_id,
                                                   new_work_session_id),
                      recording))));
  return insert_session_history_commands(
      connection, new_id, recording.commands,
      [&](const SessionHistoryCommandRecord& command, std::string_view text) {
        // Mapped per command, so one can lose its link while the recording keeps its own. Blank
        // submitted or normalized text falls back to the `text` given to this callback.
        return SessionHistoryCommandChoices{
            map_imported_work_session_id(command.work_session_id, old_work_session_id,
                                         new_work_session_id),
            trimmed_or(command.submitted_command, text),
            trimmed_or(command.normalized_command, text),
            trimmed_or(command.parser_version, kLegacyParserVersion)};
      });
}

}  // namespace halvion
