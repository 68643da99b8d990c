// The loop of a terminal session's task, SSH and Telnet alike, over its connection
// (session_transport.h): it carries out the session's commands (write, resize, disconnect) and
// forwards what the device sends as ssh-output events, a character that two reads cut in two
// joined again. Each time it looks for work it picks at random which of the two sources to look
// at first, so that neither starves the other; each turn handles one item whole.
//
// - A write reaches the device whole, in order, or not at all. While it waits for the device,
//   output is still read and shown: a device that echoes a long paste stops reading once its
//   own output fills our side.
// - What the task holds to send is bounded: the answers the protocol asks for (Telnet's
//   refusals) go out before anything else, and while a write is under way they wait; past
//   kHeldRepliesLimit the task reads nothing more, as it reads nothing while the screen is
//   behind (session_output.h). The network then holds the device back.
// - After a disconnect has stopped the session, the writes queued before it go out while the
//   device takes them; once it has taken nothing for kStoppedWriteStall, or kDisconnectLimit
//   has passed since the disconnect was asked, the write under way is the last anything of
//   goes out, and the connection is reset rather than closed. What the device took is what it
//   acknowledged, not what the local buffers took. After the hang-up the connection has what
//   is left of that time to deliver what it holds, and is reset if it could not.
// - It ends on a disconnect, a failed write, or the end the device's side brings; no event
//   follows the one that ended it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "app/application_handle.h"
#include "base/async_runtime.h"
#include "terminal/session_transport.h"
#include "terminal/terminal_session.h"

namespace halvion {

inline constexpr std::size_t kHeldRepliesLimit = 16 * 1024;

// While a stopped session waits for its device, how often it looks at what the device took:
// an acknowledgement that frees less room than wakes a writer shows nowhere else.
inline constexpr std::chrono::milliseconds kStoppedProgressLook{50};

// Returns after the session's ending event.
Task<void> run_session_loop(const ApplicationHandle& app, const std::string& session_id,
                            TerminalSession& session, SessionTransport& transport,
                            std::chrono::milliseconds stall = kStoppedWriteStall,
                            std::chrono::milliseconds disconnect_limit = kDisconnectLimit);

}  // namespace halvion
