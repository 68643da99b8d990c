// The task that owns a Telnet session's connection from the connect to the end: it passes
// the device's output, Telnet commands taken out, to the page as ssh-output events, and
// carries out the session's commands (write, resize, disconnect). Each turn it takes one
// thing, a command or a read of up to 4096 bytes, choosing at random with even odds which it
// looks at first when both are ready. It ends on a disconnect, when the device closes, on a
// read failure or a failed write; then it removes its slot, closes its session (later commands
// are refused) and closes the connection. It emits nothing when it starts and nothing after its ending event.
#pragma once

#include <asio/ip/tcp.hpp>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/application_handle.h"
#include "terminal/terminal_session.h"

namespace halvion {

inline constexpr std::size_t kTelnetReadSize = 4096;
// Refusals waiting for the socket past which the task reads no more from the device: a device
// that asks and asks and never reads is held back by TCP, not by our memory.
inline constexpr std::size_t kTelnetRepliesHeld = 16 * 1024;

// Starts the task on the runtime and returns at once.
void spawn_telnet_session_task(const ApplicationHandle& app, std::string session_id,
                               asio::ip::tcp::socket socket,
                               std::shared_ptr<TerminalSession> session);

}  // namespace halvion
