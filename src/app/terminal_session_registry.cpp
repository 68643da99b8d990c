/*
 * Keeps the map of live session ids under one mutex, while the id counter is atomic and needs no
 * lock. An id is added with a null session, filled in by mark_connected, and erased by remove,
 * which may come first while the connection is still being made.
 */
#include "app/terminal_session_registry.h"

#include <utility>

namespace halvion {

std::string TerminalSessionRegistry::allocate_id() {
  // Relaxed order is enough: the atomic increment alone makes numbers unique, and no other data is
  // published through it.
  return "session-" + std::to_string(next_number_.fetch_add(1, std::memory_order_relaxed));
}

Status TerminalSessionRegistry::add(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  // When the id is taken, try_emplace leaves the existing slot and its session untouched.
  if (!slots_.try_emplace(session_id).second) return make_error(kSshSessionIdTaken);
  return ok_status();
}

Status TerminalSessionRegistry::mark_connected(const std::string& session_id,
                                               std::shared_ptr<TerminalSession> session) {
  std::lock_guard lock(mutex_);
  auto slot = slots_.find(session_id);
  if (slot == slots_.end()) return make_error(kSshConnectionStateLost);
  slot->second = std::move(session);
  return ok_status();
}

void TerminalSessionRegistry::remove(const std::string& session_id) {
  std::shared_ptr<TerminalSession> removed;
  std::lock_guard lock(mutex_);
  auto slot = slots_.find(session_id);
  if (slot == slots_.end()) return;
  // Declared before the lock: the session goes after it.
  removed = std::move(slot->second);
  slots_.erase(slot);
}

Status TerminalSessionRegistry::ensure_known(const std::string& session_id) const {
  std::lock_guard lock(mutex_);
  if (slots_.empty()) return make_error(kNoSshSessionOpen);
  if (!slots_.contains(session_id)) return make_error(kSshSessionIdUnknown);
  return ok_status();
}

std::optional<std::shared_ptr<TerminalSession>> TerminalSessionRegistry::find(
    const std::string& session_id) const {
  std::lock_guard lock(mutex_);
  auto slot = slots_.find(session_id);
  if (slot == slots_.end()) return std::nullopt;
  // The copied pointer keeps the session alive for the caller even if remove erases the slot right
  // afterwards.
  return slot->second;
}

}  // namespace halvion
