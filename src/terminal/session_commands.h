// The page's session commands, shared by SSH and Telnet sessions: ssh_write, ssh_resize and
// ssh_disconnect. Each finds the session's slot in the registry and hands its work to the
// session's task over the command channel; none touches the connection itself. All three
// answer null: for a write or a resize that means queued, not delivered.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/command_row.h"
#include "base/async_runtime.h"
#include "base/result.h"

namespace halvion {

inline constexpr char kSshChannelEnded[] = "SSH channel ended.";
inline constexpr char kSshConnectStillInProgress[] = "SSH connection is still in progress.";
inline constexpr char kSshDisconnectChannelClosed[] =
    "SSH disconnect channel error: channel closed";

// Queues the text, waiting for room while 100 commands wait; "SSH channel ended." once the
// session's task is gone (or the session is being disconnected and there is no room).
Task<Status> ssh_write(std::string session_id, std::string data, AppState& state);

// The same with the size, unchanged (0 x 0 passes); Telnet sessions ignore it.
Task<Status> ssh_resize(std::string session_id, std::uint32_t cols, std::uint32_t rows,
                        AppState& state);

// Marks a connected session disconnecting and queues the disconnect. It never waits: the
// disconnect goes past the channel's bound, and writes still waiting for room give up.
// A session still connecting: "SSH connection is still in progress." (the connect goes on).
Task<Status> ssh_disconnect(std::string session_id, AppState& state);

// What ssh_disconnect does the moment it arrives, before it takes its turn behind the
// session's queued commands: raises the stop request of a connected session, so that a write
// waiting for room, or the task waiting on a peer that reads nothing, gives up at once.
Task<void> request_terminal_session_stop(AppState& state, std::string session_id);

CommandRows terminal_session_command_rows();

}  // namespace halvion
