#include "base/bounded_channel.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "base/async_runtime.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;

bool fd_ready(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1;
}

// Sends run as tasks of their own; each outcome is written down when the send returns.
struct SendLog {
  std::mutex mutex;
  std::vector<std::pair<int, SendOutcome>> done;

  std::size_t count() {
    std::lock_guard lock(mutex);
    return done.size();
  }
  bool wait_for_count(std::size_t n) {
    for (int i = 0; i < 500; ++i) {
      if (count() >= n) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

Task<void> send_and_log(ChannelSender<int> sender, int value, SendLog& log) {
  SendOutcome outcome = co_await sender.send(value);
  std::lock_guard lock(log.mutex);
  log.done.emplace_back(value, outcome);
}

std::vector<int> drain(ChannelReceiver<int>& receiver) {
  std::vector<int> items;
  while (auto item = receiver.try_receive()) items.push_back(*item);
  return items;
}

// On a channel with room for one: 1 sent, and the send of 2 waiting for room (or about to:
// what ends the wait ends it either way).
void fill_with_a_send_waiting(AsyncRuntime& runtime, ChannelSender<int>& sender, SendLog& log) {
  runtime.spawn(send_and_log(sender, 1, log));
  ASSERT_TRUE(log.wait_for_count(1));
  runtime.spawn(send_and_log(sender, 2, log));
  std::this_thread::sleep_for(20ms);
}

TEST(BoundedChannel, FullChannelHoldsSendsUntilRoomAndKeepsTheirOrder) {
  AsyncRuntime runtime({.worker_threads = 2, .blocking_threads = 1});
  auto [sender, receiver] = make_bounded_channel<int>(2);
  SendLog log;
  for (int value = 1; value <= 4; ++value) {
    runtime.spawn(send_and_log(sender, value, log));
    // Each send begins well before the next, so their order is the order of the values.
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(log.wait_for_count(2));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.count(), 2u) << "sends past the bound must wait";
  EXPECT_TRUE(fd_ready(receiver.ready_fd()));

  EXPECT_EQ(receiver.try_receive(), 1);
  ASSERT_TRUE(log.wait_for_count(3));
  EXPECT_EQ(receiver.try_receive(), 2);
  ASSERT_TRUE(log.wait_for_count(4));
  EXPECT_EQ(drain(receiver), (std::vector<int>{3, 4}));
  EXPECT_FALSE(fd_ready(receiver.ready_fd()));
  EXPECT_FALSE(receiver.ended()) << "the test still holds a sender";
}

TEST(BoundedChannel, ReceiverGoneFailsWaitingAndLaterSends) {
  AsyncRuntime runtime({.worker_threads = 2, .blocking_threads = 1});
  auto [sender, receiver] = make_bounded_channel<int>(1);
  SendLog log;
  ASSERT_NO_FATAL_FAILURE(fill_with_a_send_waiting(runtime, sender, log));
  { auto gone = std::move(receiver); }
  ASSERT_TRUE(log.wait_for_count(2));
  runtime.spawn(send_and_log(sender, 3, log));
  ASSERT_TRUE(log.wait_for_count(3));
  std::lock_guard lock(log.mutex);
  EXPECT_EQ(log.done, (std::vector<std::pair<int, SendOutcome>>{
                          {1, SendOutcome::sent}, {2, SendOutcome::closed}, {3, SendOutcome::closed}}));
  EXPECT_EQ(sender.send_final(4), SendOutcome::closed);
}

TEST(BoundedChannel, FinalItemPassesTheBoundAndEndsWaitingSends) {
  AsyncRuntime runtime({.worker_threads = 2, .blocking_threads = 1});
  auto [sender, receiver] = make_bounded_channel<int>(1);
  SendLog log;
  ASSERT_NO_FATAL_FAILURE(fill_with_a_send_waiting(runtime, sender, log));
  EXPECT_FALSE(fd_ready(receiver.stop_fd()));

  EXPECT_EQ(sender.send_final(99), SendOutcome::sent);
  ASSERT_TRUE(log.wait_for_count(2));
  EXPECT_TRUE(fd_ready(receiver.stop_fd()));
  EXPECT_TRUE(receiver.stop_requested());
  EXPECT_EQ(drain(receiver), (std::vector<int>{1, 99}));
  // After the stop a send still goes in while there is room; it only never waits.
  runtime.spawn(send_and_log(sender, 3, log));
  ASSERT_TRUE(log.wait_for_count(3));
  std::lock_guard lock(log.mutex);
  EXPECT_EQ(log.done, (std::vector<std::pair<int, SendOutcome>>{
                          {1, SendOutcome::sent}, {2, SendOutcome::closed}, {3, SendOutcome::sent}}));
}

TEST(BoundedChannel, EndsOnlyOnceEverySenderIsGoneAndTheQueueIsEmpty) {
  auto [sender, receiver] = make_bounded_channel<int>(4);
  {
    auto copy = sender;
    EXPECT_EQ(copy.send_final(7), SendOutcome::sent);
    auto gone = std::move(sender);
  }
  EXPECT_FALSE(receiver.ended()) << "an item is still queued";
  EXPECT_EQ(receiver.try_receive(), 7);
  EXPECT_TRUE(receiver.ended());
  EXPECT_TRUE(fd_ready(receiver.ready_fd())) << "the end wakes a waiting receiver";
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

}  // namespace
}  // namespace halvion
