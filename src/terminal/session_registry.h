// The terminal session registry: which session ids exist right now, SSH and Telnet alike,
// where each stands (connecting, connected, disconnecting), and the session object its
// commands go to (terminal/terminal_session.h). It lives in AppState; every operation takes the
// map's lock (or the counter's) for one lookup or change only, never both, and never across a
// wait, a network step or a database call, so the session commands can use it on the thread
// that submits them. The texts name SSH for Telnet sessions too: the page reads them by their
// words ("not connected", "ended", "no ssh session").
//
// How a connect command and its session task use it (SSH and Telnet alike):
//
//   std::string id = co_await allocate_terminal_session_id(state);   // before anything else
//   RETURN_IF_ERROR(register_terminal_session(state, id));            // slot: connecting
//   ... open the connection; on failure: ssh_session_remove(state, id), answer ...
//   auto session = std::make_shared<TerminalSession>();
//   RETURN_IF_ERROR(mark_terminal_session_connected(state, id, session));
//   start the task with `session`; answer the connect.
//
// The task then owns the connection until it ends:
// - it takes commands with session->take() when session->ready_fd() reads as ready (beside its
//   connection in its descriptor waiter); while it waits idle it may lend the session an
//   IdleWriter, so that a keystroke goes out on the submitting thread;
// - a disconnect overtakes waiting writes: it stops the session at once (session->stop_fd()
//   turns ready) and is queued past the bound. From the stop on, the task never waits for the
//   remote side: a write the peer does not take at once is given up (the queued commands before
//   the disconnect go out while the peer reads), and the task goes on to the disconnect;
// - at its end, for any reason: ssh_session_remove(state, id) first, then session->close()
//   (later commands answer "SSH channel ended."), then the connection goes. No event after the
//   session's ending event.
#pragma once

#include <memory>
#include <string>

#include "app/app_state.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "terminal/terminal_session.h"

namespace halvion {

inline constexpr char kNoSshSessionOpen[] = "No SSH session is open.";
inline constexpr char kSshSessionIdUnknown[] = "SSH session id does not match an active session.";
inline constexpr char kSshSessionNotConnected[] = "SSH session is not connected.";
inline constexpr char kSshSessionIdTaken[] = "SSH session id is already active.";
inline constexpr char kSshConnectionStateLost[] = "SSH connection state was lost.";

// "session-{n}" from the counter, which then moves on by one. Never fails.
Task<std::string> allocate_terminal_session_id(AppState& state);

// Inserts {no session, connecting}; "SSH session id is already active." when the id is taken.
Status register_terminal_session(AppState& state, const std::string& session_id);

// Stores the session and marks the slot connected. When the slot is gone the session is closed
// (nothing can reach it) and the answer is "SSH connection state was lost.". The caller starts
// the session task only after this succeeded.
Status mark_terminal_session_connected(AppState& state, const std::string& session_id,
                                       std::shared_ptr<TerminalSession> session);

// Removes the slot, if there is one.
void ssh_session_remove(AppState& state, const std::string& session_id);

// "No SSH session is open." when no session exists at all, "SSH session id does not match an
// active session." when others do; any state counts as known.
Status ssh_session_ensure_known(AppState& state, const std::string& session_id);

// The session of a connected slot. After ssh_session_ensure_known a second lookup decides:
// slot gone or connected without a session -> "No SSH session is open."; connecting or
// disconnecting -> "SSH session is not connected.".
Result<std::shared_ptr<TerminalSession>> connected_terminal_session(AppState& state,
                                                                    const std::string& session_id);

}  // namespace halvion
