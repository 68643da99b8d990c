// The terminal session registry: which session ids exist right now, SSH and Telnet alike,
// where each stands (connecting, connected, disconnecting), and the sending end of its
// command channel. It lives in AppState; every operation locks the map (or the counter) for
// one lookup or change only, never both, and never across a send, a network wait or a
// database call. The texts name SSH for Telnet sessions too: the page reads them by their
// words ("not connected", "ended", "no ssh session").
//
// How a connect command and its session task use it (SSH and Telnet alike):
//
//   std::string id = co_await allocate_terminal_session_id(state);   // before anything else
//   RETURN_IF_ERROR(co_await register_terminal_session(state, id));   // slot: connecting
//   ... open the connection; on failure: co_await ssh_session_remove(state, id), answer ...
//   auto [sender, receiver] = make_terminal_command_channel();
//   RETURN_IF_ERROR(co_await mark_terminal_session_connected(state, id, std::move(sender)));
//   start the task with `receiver`; answer the connect.
//
// The task then owns the connection and the receiver (TerminalCommandReceiver, see
// base/bounded_channel.h) until it ends:
// - take commands with receiver.try_receive() when receiver.ready_fd() reads as ready (poll()
//   it beside the socket, or add it to the task's terminal/descriptor_waiter.h);
//   receiver.ended() means no sender is left: keep serving the connection without commands;
//   a task that registers receiver.wake_while_waiting() for its wait is also woken directly by
//   the commands queued on its own worker (where the dispatcher runs them); one that registers
//   a ChannelTaker also takes writes handed over on the spot while it waits idle (ssh_write
//   tries that first, on the thread that submits it);
// - a disconnect overtakes waiting writes: ssh_disconnect raises the stop request at once
//   (receiver.stop_fd() turns ready) and queues TerminalDisconnect past the bound. From the
//   stop on, the task never waits for the remote side: a write the peer does not take at
//   once is given up (the queued commands before the disconnect go out while the peer
//   reads), and the task goes on to the TerminalDisconnect, which is always queued;
// - at its end, for any reason: co_await ssh_session_remove(state, id) first, then drop the
//   receiver (later sends fail: "SSH channel ended."), then the connection. No event after
//   the session's ending event.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "base/async_runtime.h"
#include "base/result.h"

namespace halvion {

inline constexpr char kNoSshSessionOpen[] = "No SSH session is open.";
inline constexpr char kSshSessionIdUnknown[] = "SSH session id does not match an active session.";
inline constexpr char kSshSessionNotConnected[] = "SSH session is not connected.";
inline constexpr char kSshSessionIdTaken[] = "SSH session id is already active.";
inline constexpr char kSshConnectionStateLost[] = "SSH connection state was lost.";

// A new session's channel: room for kTerminalCommandCapacity commands.
std::pair<TerminalCommandSender, TerminalCommandReceiver> make_terminal_command_channel();

// "session-{n}" from the counter, which then moves on by one. Never fails.
Task<std::string> allocate_terminal_session_id(AppState& state);

// Inserts {no sender, connecting}; "SSH session id is already active." when the id is taken.
Task<Status> register_terminal_session(AppState& state, const std::string& session_id);

// Stores the sender and marks the slot connected. When the slot is gone the sender is dropped
// (the caller's fresh channel ends) and the answer is "SSH connection state was lost.". The
// caller starts the session task only after this succeeded.
Task<Status> mark_terminal_session_connected(AppState& state, const std::string& session_id,
                                             TerminalCommandSender sender);

// Removes the slot with its sender, if there is one.
Task<void> ssh_session_remove(AppState& state, const std::string& session_id);

// "No SSH session is open." when no session exists at all, "SSH session id does not match an
// active session." when others do; any state counts as known.
Task<Status> ssh_session_ensure_known(AppState& state, const std::string& session_id);

// A copy of a connected session's sender. After ssh_session_ensure_known a second lookup
// decides: slot gone or connected without a sender -> "No SSH session is open."; connecting
// or disconnecting -> "SSH session is not connected.".
Task<Result<TerminalCommandSender>> ssh_session_command_sender(AppState& state,
                                                               const std::string& session_id);

// A copy of the sender of a connected session, looked up at once from any thread; none when the
// session is not connected or the registry is busy (the caller takes the way above).
std::optional<TerminalCommandSender> connected_session_sender_now(AppState& state,
                                                                  const std::string& session_id);

}  // namespace halvion
