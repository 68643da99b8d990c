// Opening a terminal session, SSH and Telnet alike, and the task that owns it from then on.
// open_terminal_session takes the session's number and its slot in the registry (connecting),
// opens the connection the caller describes, marks the slot connected and starts the task: the
// session loop (session_loop.h) over the connection. At the task's end, for any reason, the slot
// goes first, then the session closes (later commands answer "SSH channel ended."), then the
// connection, and the memory its output passed through is given back.
#pragma once

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <string>

#include "app/application_handle.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "terminal/session_transport.h"
#include "terminal/terminal_session.h"

namespace halvion {

// Opens the connection on `executor` (the worker the session's task will run on), or answers
// the connect's error text.
using OpenSessionTransport =
    std::function<Task<Result<std::unique_ptr<SessionTransport>>>(asio::any_io_executor executor)>;

// The new session's id. Errors: "SSH session id is already active." (nothing opened), the
// open's own (the slot removed before the answer), "SSH connection state was lost." (the slot
// vanished meanwhile; the connection is closed).
Task<Result<std::string>> open_terminal_session(ApplicationHandle app,
                                                const OpenSessionTransport& open);

// Starts the task of a session already in the registry (or in none), on `executor`.
void start_terminal_session_task(const ApplicationHandle& app, std::string session_id,
                                 std::shared_ptr<TerminalSession> session,
                                 std::unique_ptr<SessionTransport> transport,
                                 const asio::any_io_executor& executor);

}  // namespace halvion
