// The waiter against real descriptors: a wait must end for a descriptor that was ready before
// it began, and again for one still ready after a wake (session tasks wait without looking at
// their sources first), and must not end while nothing is ready.
#include "terminal/descriptor_waiter.h"

#include <gtest/gtest.h>

#include <future>

#include "base/fd_signal.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;

TEST(DescriptorWaiterTest, AWaitEndsWhileAWatchedDescriptorIsReadyAndOnlyThen) {
  FdSignal early, late;
  early.raise();
  std::promise<void> twice, woken;
  std::future<void> twice_done = twice.get_future(), woken_done = woken.get_future();
  // Last, so that it goes (with the task) before what the task uses.
  AsyncRuntime runtime;
  auto waits = [&]() -> Task<void> {
    DescriptorWaiter waiter(co_await asio::this_coro::executor);
    waiter.watch(early.fd());
    waiter.watch(late.fd());
    co_await waiter.wait();  // ready before the wait began
    co_await waiter.wait();  // still ready after the wake
    twice.set_value();
    waiter.forget(early.fd());
    co_await waiter.wait();  // nothing ready until the test raises `late`
    woken.set_value();
  };
  runtime.spawn(waits());
  ASSERT_EQ(twice_done.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(woken_done.wait_for(200ms), std::future_status::timeout);
  late.raise();
  EXPECT_EQ(woken_done.wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace halvion
