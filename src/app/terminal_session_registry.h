// The terminal session registry: which session ids exist right now, SSH and Telnet alike, and
// the session object each one's commands go to (terminal/terminal_session.h), absent while it
// connects. It also numbers the sessions: "session-1", "session-2", ... for SSH and Telnet
// together, never reused while the program runs. Every method holds the map's lock for one
// lookup or change only, never across a wait, a network step or a database call, so the session
// commands use it on the thread that submits them. Whether a connected session is being
// disconnected is the session's own state, not the registry's. The texts name SSH for Telnet
// sessions too: the page reads them by their words ("not connected", "ended", "no ssh session").
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/result.h"

namespace halvion {

// A terminal session: the mailbox to its task (terminal/terminal_session.h).
class TerminalSession;

inline constexpr char kNoSshSessionOpen[] = "No SSH session is open.";
inline constexpr char kSshSessionIdUnknown[] = "SSH session id does not match an active session.";
inline constexpr char kSshSessionIdTaken[] = "SSH session id is already active.";
inline constexpr char kSshConnectionStateLost[] = "SSH connection state was lost.";

class TerminalSessionRegistry {
 public:
  // "session-{n}" from the counter, which then moves on by one. Never fails.
  std::string allocate_id();

  // A slot for a session that is connecting; "SSH session id is already active." when the id
  // is taken.
  Status add(const std::string& session_id);
  // Stores the session in its slot; "SSH connection state was lost." when the slot is gone
  // (the caller then closes the session: nothing can reach it).
  Status mark_connected(const std::string& session_id, std::shared_ptr<TerminalSession> session);
  // Removes the slot, if there is one; the session goes after the lock.
  void remove(const std::string& session_id);

  // "No SSH session is open." when no session exists at all, "SSH session id does not match
  // an active session." when others do.
  Status ensure_known(const std::string& session_id) const;
  // None when the slot is gone; else its session, null while it connects.
  std::optional<std::shared_ptr<TerminalSession>> find(const std::string& session_id) const;

 private:
  std::atomic<std::uint64_t> next_number_{1};
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<TerminalSession>> slots_;
};

}  // namespace halvion
