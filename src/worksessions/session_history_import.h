// One recorded terminal session of an imported package written under its new id, inside the
// import's transaction. Unlike a save it never replaces a row, checks nothing and asks no
// Work Session rule; it fills the command fields older recordings lack and points the
// recording and its commands at the new Work Session where they named the exported one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/session_history_records.h"
#include "store/row_query.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The parser version of a command recorded before commands carried one.
inline constexpr char kLegacyParserVersion[] = "legacy-session-history";

// NULL for an absent value; else the trimmed value compared byte for byte with `old_id`:
// `new_id` when equal, NULL otherwise. A recording or command of another Work Session names
// none after the import, as that one is not on this installation.
SqlParam map_imported_work_session_id(const std::optional<std::string>& value,
                                      std::string_view old_id, std::string_view new_id);

// Inserts `recording` as `new_id` with its commands (blank ones skipped but numbered);
// answers how many commands were stored, or "Inventory database error: {e}" (a taken id
// among them), after which the caller rolls the import back.
Result<std::uint64_t> session_history_insert_imported(SqliteConnection& connection,
                                                      const SessionHistoryRecord& recording,
                                                      std::string_view new_id,
                                                      std::string_view old_work_session_id,
                                                      std::string_view new_work_session_id);

}  // namespace halvion
