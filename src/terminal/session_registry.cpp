/*
 * Keeps the table of sessions in the shared state: an id comes from a counter, takes a slot, and
 * the slot gets its session once there is a connection. Registering must come before marking,
 * which fills only a slot that still exists. A lookup hands out shared ownership, so a session
 * removed right afterwards stays alive for its caller.
 */
#include "terminal/session_registry.h"

#include <optional>
#include <utility>

#include "base/freed_memory.h"

namespace halvion {

Task<std::string> allocate_terminal_session_id(AppState& state) {
  // Held until the coroutine returns, so two connects cannot read the same number: with the
  // counter at 7, this call returns session-7 and leaves 8.
  auto counter = co_await state.next_session_number.lock();
  std::string id = "session-" + std::to_string(*counter);
  ++*counter;
  co_return id;
}

Status register_terminal_session(AppState& state, const std::string& session_id) {
  std::lock_guard lock(state.terminal_sessions.mutex);
  if (!state.terminal_sessions.slots.try_emplace(session_id).second) {
    return make_error(kSshSessionIdTaken);
  }
  return ok_status();
}

Status mark_terminal_session_connected(AppState& state, const std::string& session_id,
                                       std::shared_ptr<TerminalSession> session) {
  {
    std::lock_guard lock(state.terminal_sessions.mutex);
    auto slot = state.terminal_sessions.slots.find(session_id);
    if (slot != state.terminal_sessions.slots.end()) {
      slot->second.session = std::move(session);
      slot->second.state = TerminalSessionState::connected;
      return ok_status();
    }
  }
  // The pointer is still set here, since it is moved from only when a slot was found.
  session->close();
  return make_error(kSshConnectionStateLost);
}

void ssh_session_remove(AppState& state, const std::string& session_id) {
  {
    // The slot's session goes after the lock.
    std::optional<TerminalSessionSlot> removed;
    // Declared after the holder above, so it is released first and the session's destructor never
    // runs under the mutex.
    std::lock_guard lock(state.terminal_sessions.mutex);
    auto slot = state.terminal_sessions.slots.find(session_id);
    if (slot == state.terminal_sessions.slots.end()) return;
    removed.emplace(std::move(slot->second));
    state.terminal_sessions.slots.erase(slot);
  }
  // A session that flooded leaves its output's buffers free in the arenas of the threads
  // that carried it.
  give_back_freed_memory();
}

Status ssh_session_ensure_known(AppState& state, const std::string& session_id) {
  std::lock_guard lock(state.terminal_sessions.mutex);
  if (state.terminal_sessions.slots.empty()) return make_error(kNoSshSessionOpen);
  if (!state.terminal_sessions.slots.contains(session_id)) return make_error(kSshSessionIdUnknown);
  return ok_status();
}

Result<std::shared_ptr<TerminalSession>> connected_terminal_session(
    AppState& state, const std::string& session_id) {
  RETURN_IF_ERROR(ssh_session_ensure_known(state, session_id));
  // The check above has let go of the mutex, so the slot may have been removed since and has to be
  // looked up again.
  std::lock_guard lock(state.terminal_sessions.mutex);
  auto slot = state.terminal_sessions.slots.find(session_id);
  if (slot == state.terminal_sessions.slots.end()) return make_error(kNoSshSessionOpen);
  if (slot->second.state != TerminalSessionState::connected) {
    return make_error(kSshSessionNotConnected);
  }
  if (!slot->second.session) return make_error(kNoSshSessionOpen);
  return slot->second.session;
}

}  // namespace halvion
