#include "terminal/session_registry.h"

namespace halvion {

std::pair<TerminalCommandSender, TerminalCommandReceiver> make_terminal_command_channel() {
  return make_bounded_channel<TerminalCommand>(kTerminalCommandCapacity);
}

Task<std::string> allocate_terminal_session_id(AppState& state) {
  auto counter = co_await state.next_session_number.lock();
  std::string id = "session-" + std::to_string(*counter);
  ++*counter;
  co_return id;
}

Task<Status> register_terminal_session(AppState& state, const std::string& session_id) {
  auto sessions = co_await state.terminal_sessions.lock();
  if (!sessions->try_emplace(session_id).second) co_return make_error(kSshSessionIdTaken);
  co_return ok_status();
}

Task<Status> mark_terminal_session_connected(AppState& state, const std::string& session_id,
                                             TerminalCommandSender sender) {
  std::optional<TerminalCommandSender> dropped;
  {
    auto sessions = co_await state.terminal_sessions.lock();
    auto slot = sessions->find(session_id);
    if (slot == sessions->end()) {
      dropped.emplace(std::move(sender));
    } else {
      // A sender the slot held before goes with `dropped`, after the lock.
      dropped = std::exchange(slot->second.command_sender, std::move(sender));
      slot->second.state = TerminalSessionState::connected;
      co_return ok_status();
    }
  }
  co_return make_error(kSshConnectionStateLost);
}

Task<void> ssh_session_remove(AppState& state, const std::string& session_id) {
  std::optional<TerminalSessionSlot> removed;
  auto sessions = co_await state.terminal_sessions.lock();
  auto slot = sessions->find(session_id);
  if (slot == sessions->end()) co_return;
  removed.emplace(std::move(slot->second));
  sessions->erase(slot);
}

Task<Status> ssh_session_ensure_known(AppState& state, const std::string& session_id) {
  auto sessions = co_await state.terminal_sessions.lock();
  if (sessions->empty()) co_return make_error(kNoSshSessionOpen);
  if (!sessions->contains(session_id)) co_return make_error(kSshSessionIdUnknown);
  co_return ok_status();
}

Task<Result<TerminalCommandSender>> ssh_session_command_sender(AppState& state,
                                                               const std::string& session_id) {
  Status known = co_await ssh_session_ensure_known(state, session_id);
  if (!known.ok()) co_return std::move(known).take_error();
  auto sessions = co_await state.terminal_sessions.lock();
  auto slot = sessions->find(session_id);
  if (slot == sessions->end()) co_return make_error(kNoSshSessionOpen);
  if (slot->second.state != TerminalSessionState::connected) {
    co_return make_error(kSshSessionNotConnected);
  }
  if (!slot->second.command_sender) co_return make_error(kNoSshSessionOpen);
  co_return *slot->second.command_sender;
}

std::optional<TerminalCommandSender> connected_session_sender_now(AppState& state,
                                                                  const std::string& session_id) {
  auto sessions = state.terminal_sessions.try_lock();
  if (!sessions) return std::nullopt;
  auto slot = (*sessions)->find(session_id);
  if (slot == (*sessions)->end() || slot->second.state != TerminalSessionState::connected) {
    return std::nullopt;
  }
  return slot->second.command_sender;
}

}  // namespace halvion
