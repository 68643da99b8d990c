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
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "base/async_mutex.h"
#include "base/bounded_channel.h"

namespace halvion {

// What travels on a terminal session's command channel.
struct TerminalWrite {
  std::string data;
};
struct TerminalResize {
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
};
struct TerminalDisconnect {};
using TerminalCommand = std::variant<TerminalWrite, TerminalResize, TerminalDisconnect>;

// The channel from the write, resize and disconnect commands to the session's task: room for
// kTerminalCommandCapacity commands; the task owns the one receiver (terminal/session_registry.h
// tells how a session task uses it).
inline constexpr std::size_t kTerminalCommandCapacity = 100;
using TerminalCommandSender = ChannelSender<TerminalCommand>;
using TerminalCommandReceiver = ChannelReceiver<TerminalCommand>;

enum class TerminalSessionState : std::uint8_t { connecting = 0, connected = 1, disconnecting = 2 };

// One entry of the session registry. The sender is absent while the session connects.
struct TerminalSessionSlot {
  std::optional<TerminalCommandSender> command_sender;
  TerminalSessionState state = TerminalSessionState::connecting;
};

using TerminalSessionMap = std::unordered_map<std::string, TerminalSessionSlot>;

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
      : terminal_sessions(executor), next_session_number(executor, 1),
        pending_authorization(executor) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Built in this order: the registry, the counter, the pending authorization.
  AsyncMutex<TerminalSessionMap> terminal_sessions;
  AsyncMutex<std::uint64_t> next_session_number;
  AsyncMutex<PendingAuthorizationSlot> pending_authorization;
};

}  // namespace halvion
