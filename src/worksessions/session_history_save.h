// Saving one recorded terminal session with its commands. The page saves the same recording
// again and again while the terminal runs: each save replaces the recording's row (keeping
// when it was first made) and its whole command list.
#pragma once

#include "app/application_handle.h"
#include "base/result.h"
#include "records/session_history_records.h"

namespace halvion {

// Every check runs before the write starts, in this order: the id ("Session history id is
// required."), the host name ("Session history hostname is required."), the recording's
// Work Session for "session history" at its start, then each command naming a Work Session
// for "commands" at its timestamp (blank commands too). The write is one transaction: the
// recording and its commands are saved whole or left as they were. A blank command is not
// stored but keeps its place in the numbering.
Status session_history_save(const SessionHistoryRecord& session, const ApplicationHandle& app);

}  // namespace halvion
