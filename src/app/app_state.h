// The one application state that lives longer than a command and is not in the database: the
// open terminal sessions, the counter that numbers them, and the cloud authorization waiting
// for the user's approval. Each part sits behind its own asynchronous mutex, so a task that
// holds one never blocks the users of another; no command holds two at once. Nothing of it is
// stored: every start begins with no sessions, the counter at 1 and no authorization.
#pragma once

#include <asio/any_io_executor.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/async_mutex.h"

namespace halvion {

// A terminal session: the mailbox to its task (terminal/terminal_session.h).
class TerminalSession;

enum class TerminalSessionState : std::uint8_t { connecting = 0, connected = 1, disconnecting = 2 };

// One entry of the session registry. The session is absent while it connects.
struct TerminalSessionSlot {
  std::shared_ptr<TerminalSession> session;
  TerminalSessionState state = TerminalSessionState::connecting;
};

using TerminalSessionMap = std::unordered_map<std::string, TerminalSessionSlot>;

// The registry behind a plain mutex, held for one map operation only and never across a wait:
// a session command looks its session up on the thread that submits it, which must not wait.
struct TerminalSessionRegistry {
  std::mutex mutex;
  TerminalSessionMap slots;
};

// The cloud authorization request that waits for the user's approval, as the back end sent it.
struct PendingCloudAuthorization {
  std::string request_id;
  std::string device_code;
};

// The one authorization of the running program: none, a start under way (reserved from its
// first look at the slot until it stores its request or fails, so that two starts cannot
// both pass), or the request waiting for approval.
struct PendingAuthorizationSlot {
  bool starting = false;
  std::optional<PendingCloudAuthorization> pending;
};

struct AppState {
  explicit AppState(const asio::any_io_executor& executor)
      : next_session_number(executor, 1),
        pending_authorization(executor) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Built in this order: the registry, the counter, the pending authorization.
  TerminalSessionRegistry terminal_sessions;
  AsyncMutex<std::uint64_t> next_session_number;
  AsyncMutex<PendingAuthorizationSlot> pending_authorization;
};

}  // namespace halvion
