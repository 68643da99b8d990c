// The recorded terminal sessions of the page, each with the commands typed in it: one row per
// recording in session_history_sessions, one per command in session_history_commands. A
// recording may belong to a Work Session as a whole, and each command may name a Work
// Session of its own, since the page can start or switch one while a terminal stays open.
// The save is in session_history_save.h, the Session History dialog's pages of commands in
// session_history_pages.h, the list of one Work Session's recordings in activity_lists.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/session_history_records.h"

namespace halvion {

// The 20 recordings that started last, each with all its commands in the order typed.
Result<std::vector<SessionHistoryRecord>> session_history_list(const ApplicationHandle& app);

// One recording by the trimmed id, whatever its age, with all its commands in the order typed
// (the page takes back a stored recording's raw texts from it when it must save it whole
// again); "Session History not found." when there is none. The reads share one snapshot.
Result<SessionHistoryRecord> session_history_get(const std::string& session_history_id,
                                                 const ApplicationHandle& app);

// Deletes one recording and its commands by the trimmed id; "Session History not found."
// when there is none. No Work Session rule applies.
Status session_history_delete(const std::string& session_history_id, const ApplicationHandle& app);

// Deletes every recording; answers how many there were.
Result<std::uint64_t> session_history_clear(const ApplicationHandle& app);

CommandRows session_history_command_rows();

}  // namespace halvion
