// The one application state that lives longer than a command and is not in the database: the
// open terminal sessions with the counter that numbers them, and the cloud authorization waiting
// for the user's approval. The pending authorization sits behind an asynchronous mutex; the
// session registry keeps its own plain lock, held for one map operation only, because the
// session commands use it on the thread that submits them, which must not wait. No command
// holds two at once. Nothing of it is stored: every start begins with no sessions, the counter
// at 1 and no authorization.
#pragma once

#include <asio/any_io_executor.hpp>

#include <optional>
#include <string>

#include "app/terminal_session_registry.h"
#include "base/async_mutex.h"

namespace halvion {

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
  explicit AppState(const asio::any_io_executor& executor) : pending_authorization(executor) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  TerminalSessionRegistry terminal_sessions;
  AsyncMutex<PendingAuthorizationSlot> pending_authorization;
};

}  // namespace halvion
