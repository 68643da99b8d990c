// The rows of one recorded terminal session as the save and the import both write them: the
// recording's values in column order and the walk that inserts its commands. The two differ
// only in the recording's statement (the save replaces, the import only inserts) and in how
// a few command columns are filled, which each passes in.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/session_history_records.h"
#include "store/row_query.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The 12 columns of a recording row, in the order both statements name them.
inline constexpr char kSessionHistoryRecordingColumns[] =
    "id, work_session_id, device_id, hostname, management_ip, vendor, role, location, "
    "started_at, ended_at, status, raw_terminal_stream";

// The values for those columns: `id` and `work_session_id` as given, the texts trimmed, the
// end time and the terminal stream unchanged (NULL for no end). They view `recording`.
SqlParams session_history_recording_values(std::string_view id, SqlParam work_session_id,
                                           const SessionHistoryRecord& recording);

// The command columns the save and the import fill differently.
struct SessionHistoryCommandChoices {
  SqlParam work_session_id;
  std::string_view submitted_command;
  std::string_view normalized_command;
  std::string_view parser_version;
};

// Given a command and its trimmed text (never blank), its choices; they may view either.
using SessionHistoryCommandChooser = std::function<SessionHistoryCommandChoices(
    const SessionHistoryCommandRecord& command, std::string_view trimmed_command)>;

// How a command's row is written: inserted anew, or its terminal output appended to the stored
// row of the same number (a row not stored yet is inserted; every other column is replaced).
enum class CommandOutputWrite { insert, append };

// Writes `commands` under `session_id`, numbered by their place in the list from
// `first_number`; a
// command whose text is blank is not stored but keeps its number. The text, the timestamp
// trimmed; the raw input, terminal output, output, end time and confidence unchanged; the
// output summary the effective one. Answers how many were stored, or
// "Inventory database error: {e}".
Result<std::uint64_t> insert_session_history_commands(
    SqliteConnection& connection, std::string_view session_id,
    const std::vector<SessionHistoryCommandRecord>& commands,
    const SessionHistoryCommandChooser& choose,
    CommandOutputWrite write = CommandOutputWrite::insert, std::size_t first_number = 0);

}  // namespace halvion
