// For a session task that runs as a coroutine on the runtime: waits on a command receiver's
// descriptors (base/bounded_channel.h) as asio descriptors, so that one co_await can wait on
// the connection and on the commands together.
//
//   CommandWaits waits(executor, receiver);
//   co_await (socket.async_wait(wait_read, use_awaitable) || waits.ready());
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "app/app_state.h"
#include "base/async_runtime.h"

namespace halvion {

class CommandWaits {
 public:
  // The receiver must outlive this object; its descriptors stay the receiver's.
  CommandWaits(const asio::any_io_executor& executor, const TerminalCommandReceiver& receiver);
  ~CommandWaits();
  CommandWaits(const CommandWaits&) = delete;
  CommandWaits& operator=(const CommandWaits&) = delete;

  // Until a command waits or no sender is left.
  Task<void> ready();
  // Until a stop was requested.
  Task<void> stop();

 private:
  asio::posix::stream_descriptor ready_;
  asio::posix::stream_descriptor stop_;
};

}  // namespace halvion
