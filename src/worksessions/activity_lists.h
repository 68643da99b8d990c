// The reads of a Work Session's activity that the page's lists, the export package and the
// summary share: its timeline events, its evidence and its recorded terminal sessions. Each
// runs on the caller's open connection and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/operational_records.h"
#include "records/session_history_records.h"
#include "store/session_history_rows.h"
#include "store/sqlite_connection.h"
#include "worksessions/list_limits.h"

namespace halvion {

// The newest `limit` events, of one Work Session ("Work Session not found." for an unknown
// id, which is used as given) or of every one and of none.
Result<std::vector<OperationalTimelineEventRecord>> list_timeline_events(
    SqliteConnection& connection, std::optional<std::string_view> work_session_id,
    std::int64_t limit);

// The newest `limit` pieces of evidence of one Work Session, by its trimmed id: a blank id
// lists nothing without asking the database, an unknown one fails with
// "Work Session not found.".
Result<std::vector<OperationalEvidenceRecord>> list_evidence(SqliteConnection& connection,
                                                             std::string_view work_session_id,
                                                             std::int64_t limit);

// The recordings of one Work Session (the id used as given), latest start first: those that
// belong to it and those with a command that names it. Each carries the commands that name
// it; a command that names no Work Session only when the recording belongs to this one and
// none of its commands names any (recordings from before commands carried their own). A
// recording may come with no commands. With `raw` left out, every raw stream and raw output is
// empty and all else the same.
Result<std::vector<SessionHistoryRecord>> session_history_list_for_work_session(
    SqliteConnection& connection, std::string_view work_session_id, RawTerminalText raw);

// One recording of such a list read with its raw texts left out, completed as the list with
// them would give it: its raw stream and the commands that count for the Work Session, with
// their raw outputs. A reader that writes one recording at a time holds only that one.
Status session_history_complete_for_work_session(SqliteConnection& connection,
                                                 std::string_view work_session_id,
                                                 SessionHistoryRecord& recording);

}  // namespace halvion
