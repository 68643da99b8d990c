// The page's session commands, shared by SSH and Telnet sessions: ssh_write, ssh_resize and
// ssh_disconnect. Each finds the session in the registry and hands its work to the session
// (terminal_session.h), which keeps the commands of one session in the order they came; none
// touches the connection itself. They run on the thread that submits them and never wait;
// each answers through its completion, at once or, while the session's queue is full, once the
// command has its place. All three answer null: for a write or a resize that means queued, not
// delivered.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/command_row.h"
#include "base/result.h"

namespace halvion {

inline constexpr char kSshConnectStillInProgress[] = "SSH connection is still in progress.";

using SessionCommandDone = CommandCompletion<Status>;

// Queues the text, held while 100 commands wait; "SSH session is not connected." while the
// session connects or is being disconnected, "SSH channel ended." once its task is gone.
void ssh_write(std::string session_id, std::string data, AppState& state, SessionCommandDone done);

// The same with the size, unchanged (0 x 0 passes); Telnet sessions ignore it.
void ssh_resize(std::string session_id, std::uint32_t cols, std::uint32_t rows, AppState& state,
                SessionCommandDone done);

// Stops a connected session and queues the disconnect past the bound: the commands still held
// for room give up, the writes queued before it go out while the device takes them. A session
// already disconnecting is sent nothing again; a session still connecting: "SSH connection is
// still in progress." (the connect goes on).
void ssh_disconnect(std::string session_id, AppState& state, SessionCommandDone done);

CommandRows terminal_session_command_rows();

}  // namespace halvion
