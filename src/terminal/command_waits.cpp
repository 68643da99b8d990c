/*
 * Lends the receiver's two descriptors to asio and awaits their readability, consuming nothing
 * from either.
 */
#include "terminal/command_waits.h"

#include <asio/use_awaitable.hpp>

namespace halvion {

CommandWaits::CommandWaits(const asio::any_io_executor& executor,
                           const TerminalCommandReceiver& receiver)
    : ready_(executor, receiver.ready_fd()), stop_(executor, receiver.stop_fd()) {}

CommandWaits::~CommandWaits() {
  // Give the descriptors back unclosed: the receiver owns them.
  ready_.release();
  // Each release() also cancels a wait still pending on its descriptor.
  stop_.release();
}

Task<void> CommandWaits::ready() {
  // With use_awaitable, a failed or cancelled wait throws asio::system_error here.
  co_await ready_.async_wait(asio::posix::stream_descriptor::wait_read, asio::use_awaitable);
}

Task<void> CommandWaits::stop() {
  co_await stop_.async_wait(asio::posix::stream_descriptor::wait_read, asio::use_awaitable);
}

}  // namespace halvion
