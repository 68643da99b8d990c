// Saving one recorded terminal session with its commands. The page saves the same recording
// again and again while the terminal runs: a whole save replaces the recording's row (keeping
// when it was first made) and its whole command list. Once a recording is stored, the page
// need not send the bulk of it: a save may carry only the raw stream and raw command output
// that came after what is stored and the commands that changed, and the back end adds them.
#pragma once

#include <cstdint>
#include <optional>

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
//
// With `stored_stream_bytes` the save continues the stored recording: its raw stream is
// appended to the stored one, which must be exactly that many bytes long (else "Session
// history save does not continue the stored recording.", and nothing is written), and each
// command's raw terminal output to that of the stored command of the same number; every other
// field replaces the stored one, and stored commands past the list are removed. The new
// stream bytes are stored as a part of their own, so the save writes only them (the first
// continuing save of a recording also moves the stream its row holds into the first part).
//
// With `commands_from` as well (a continuing save only; a whole one with it is refused with the
// same text) the list holds the stored commands from that number on: the commands below it stay
// as stored and are not checked again, the list's commands take the numbers from it up, and
// stored commands past the list's last are removed. So a save of a long recording carries and
// writes only the commands that changed since the save before and those typed after.
Status session_history_save(const SessionHistoryRecord& session,
                            std::optional<std::uint64_t> stored_stream_bytes,
                            std::optional<std::uint64_t> commands_from,
                            const ApplicationHandle& app);

inline constexpr char kSessionHistorySaveOutOfStep[] =
    "Session history save does not continue the stored recording.";

}  // namespace halvion
