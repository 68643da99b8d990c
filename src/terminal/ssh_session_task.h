// The task that owns an open SSH session after the connect: it carries out the session's
// commands (write, resize, disconnect) and forwards what the remote side sends as ssh-output
// events, one event per SSH data message, the error stream merged in, a character that two
// messages cut in two joined again; while the session's output allowance is used up it reads
// nothing from the remote side (session_output.h). Each time it looks for
// work it picks at random which of the two sources to look at first, so that neither starves
// the other. It ends on a disconnect, a failed write, the remote's end of data or close, or the
// channel going away; then it removes the session's slot and lets go of the connection. No
// event follows the one that ended it.
#pragma once

#include <memory>
#include <string>

#include "app/application_handle.h"
#include "app/app_state.h"
#include "base/async_runtime.h"
#include "terminal/ssh_connection.h"
#include "terminal/ssh_session_channel.h"
#include "terminal/terminal_session.h"

namespace halvion {

inline constexpr char kSshDisconnecting[] = "SSH disconnecting";
inline constexpr char kSshDisconnected[] = "SSH disconnected";
inline constexpr char kSshEofReceived[] = "SSH EOF received";
// Without the full stop of the registry's "SSH channel ended.": the page reads both by words.
inline constexpr char kSshSessionChannelEnded[] = "SSH channel ended";

// The loop alone, over any channel: returns after the session's ending event.
Task<void> run_ssh_session_loop(const ApplicationHandle& app, const std::string& session_id,
                                TerminalSession& session, SshSessionChannel& channel);

// The loop over the connection, then the slot's removal, then the session closes (later
// commands are refused) and the connection goes.
Task<void> ssh_session_task(ApplicationHandle app, std::string session_id,
                            std::shared_ptr<TerminalSession> session, SshConnection connection);

}  // namespace halvion
