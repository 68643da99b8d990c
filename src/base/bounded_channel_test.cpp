#include "base/bounded_channel.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio/post.hpp>

#include "base/async_runtime.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;

bool fd_ready(int fd) {
  pollfd entry{fd, POLLIN, 0};
  // A timeout of 0 makes this a look, not a wait, and poll reads nothing, so the check leaves the
  // descriptor as it was.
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
  // Gives up after 500 looks 5 ms apart, at least 2.5 s. The lock is taken anew for each look, so
  // senders can log in between.
  bool wait_for_count(std::size_t n) {
    for (int i = 0; i < 500; ++i) {
      if (count() >= n) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

// The coroutine owns its copy of the sender, so the channel has a sender at least until the send
// returns; `log` is a reference and must outlive the task. The lock is taken after the await,
// never held across it.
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
  // Value 1 must hold the only place before 2 starts, or 2 might get it. A failed ASSERT returns
  // from this helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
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

  // Each receive frees one place for the longest waiting send: with 1 and 2 queued, taking 1 lets
  // 3 in, taking 2 lets 4 in, and 3 and 4 are left to drain.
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
  // No place was freed, since 1 was never received; the receiver's end alone makes the send of 2
  // return.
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

  // The queue already holds 1 with room for one, so 99 goes in as a second item, and the call
  // returns without waiting.
  EXPECT_EQ(sender.send_final(99), SendOutcome::sent);
  ASSERT_TRUE(log.wait_for_count(2));
  EXPECT_TRUE(fd_ready(receiver.stop_fd()));
  EXPECT_TRUE(receiver.stop_requested());
  // The 2 is missing because a send that ends as closed leaves no item behind. Draining also makes
  // the room that the send of 3 needs below.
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
    // Moving, not copying, matters here: the original would otherwise still count as a sender
    // after the block, and the channel could not end.
    auto gone = std::move(sender);
  }
  EXPECT_FALSE(receiver.ended()) << "an item is still queued";
  EXPECT_EQ(receiver.try_receive(), 7);
  EXPECT_TRUE(receiver.ended());
  EXPECT_TRUE(fd_ready(receiver.ready_fd())) << "the end wakes a waiting receiver";
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

// Stands in for a waiting task: records the wakes that reached it on `home`'s thread.
class HomeWake final : public ChannelWake {
 public:
  explicit HomeWake(asio::any_io_executor home) : home_(std::move(home)) {}
  // The answer tells the channel whether the waiter was reached: true on `home_`'s thread, where
  // the descriptor then stays down, false elsewhere, where the tests expect it to be raised.
  bool wake_from_this_thread() override {
    if (!running_in_this_thread(home_)) return false;
    ++woken;
    return true;
  }
  std::atomic<int> woken{0};

 private:
  asio::any_io_executor home_;
};

// Runs `fn` on `where` and waits for it.
template <typename Fn>
void run_on(const asio::any_io_executor& where, Fn fn) {
  // The promise is set after `fn` returns, so the caller's checks see everything `fn` did.
  std::promise<void> done;
  asio::post(where, [&] {
    fn();
    done.set_value();
  });
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
}

TEST(BoundedChannel, AWaitingReceiverIsWokenDirectlyOnItsOwnThreadAndByItsDescriptorElsewhere) {
  AsyncRuntime runtime({.worker_threads = 2, .blocking_threads = 1});
  // The runtime hands out its workers in turn, so with two of them these are different threads.
  const asio::any_io_executor home = runtime.executor();
  const asio::any_io_executor elsewhere = runtime.executor();
  struct Case {
    const char* what;
    std::function<void(ChannelSender<int>&, ChannelReceiver<int>&)> act;  // while registered
    int direct_wakes;
    bool ready_fd_raised;
    std::vector<int> items;
  };
  const auto send_from = [&](const asio::any_io_executor& where) {
    // `where` is copied because the returned action outlives this call's parameter; the runtime it
    // refers to lives as long as the test.
    return [&, where](ChannelSender<int>& sender, ChannelReceiver<int>&) {
      SendLog log;
      runtime.spawn(where, send_and_log(sender, 1, log));
      ASSERT_TRUE(log.wait_for_count(1));
    };
  };
  const std::vector<Case> cases = {
      {"a send on the receiver's thread", send_from(home), 1, false, {1}},
      {"a send on another worker", send_from(elsewhere), 0, true, {1}},
      {"a final item from a thread outside the runtime",
       [](ChannelSender<int>& sender, ChannelReceiver<int>&) { sender.send_final(2); }, 0, true,
       {2}},
      {"the last sender gone on the receiver's thread",
       [&](ChannelSender<int>& sender, ChannelReceiver<int>&) {
         // The move happens inside the posted function, so the last sender is destroyed on the
         // receiver's own thread.
         run_on(home, [&] { auto gone = std::move(sender); });
       },
       1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [sender, receiver] = make_bounded_channel<int>(4);
    HomeWake wake(home);
    {
      auto registered = receiver.wake_while_waiting(wake);
      ASSERT_TRUE(registered);
      c.act(sender, receiver);
      EXPECT_EQ(wake.woken, c.direct_wakes);
      EXPECT_EQ(fd_ready(receiver.ready_fd()), c.ready_fd_raised);
    }
    EXPECT_EQ(drain(receiver), c.items);
    // Once the registration is gone, a send on the receiver's thread raises the descriptor.
    if (receiver.ended()) continue;
    SendLog log;
    runtime.spawn(home, send_and_log(sender, 3, log));
    ASSERT_TRUE(log.wait_for_count(1));
    // The count must stay put: in the first case it is still 1 after this second send on the same
    // thread, not 2.
    EXPECT_EQ(wake.woken, c.direct_wakes);
    EXPECT_TRUE(fd_ready(receiver.ready_fd()));
  }
}

TEST(BoundedChannel, AnItemSentBeforeTheReceiverRegistersKeepsItFromWaiting) {
  AsyncRuntime runtime({.worker_threads = 1, .blocking_threads = 1});
  auto [sender, receiver] = make_bounded_channel<int>(4);
  HomeWake wake(runtime.executor());
  EXPECT_EQ(receiver.try_receive(), std::nullopt);  // the receiver's last look
  // The item arrives between the last look and the registration, when there is nobody to wake, so
  // registering has to check the queue itself.
  EXPECT_EQ(sender.send_final(5), SendOutcome::sent);
  EXPECT_FALSE(receiver.wake_while_waiting(wake)) << "it would sleep with an item queued";
  EXPECT_EQ(drain(receiver), std::vector<int>{5});
  { auto gone = std::move(sender); }
  EXPECT_FALSE(receiver.wake_while_waiting(wake)) << "no sender is left";
  EXPECT_EQ(wake.woken, 0);
}

// Stands in for a waiting task that deals with texts handed over: it takes up to `room`
// characters of each and writes down what it took.
class TextTaker final : public ChannelTaker<std::string> {
 public:
  bool wake_from_this_thread() override { return false; }
  // With room 1, "abc" gives up "a", shrinks to "bc" and counts as part; with npos it is taken
  // whole. Room 0 declines before the item is touched, as the sender still needs it unchanged.
  Taken take_now(std::string& item) override {
    if (room == 0) return Taken::none;
    taken.push_back(item.substr(0, room));
    if (item.size() <= room) return Taken::all;
    item.erase(0, room);
    return Taken::part;
  }
  std::size_t room = std::string::npos;
  std::vector<std::string> taken;
};

std::vector<std::string> drain_texts(ChannelReceiver<std::string>& receiver) {
  std::vector<std::string> items;
  while (auto item = receiver.try_receive()) items.push_back(*item);
  return items;
}

TEST(BoundedChannel, AnItemIsHandedOverOnlyToAnIdleTakerAndWhatItLeavesIsQueued) {
  struct Case {
    const char* what;
    std::size_t room;
    std::function<void(ChannelSender<std::string>&)> before;  // while the taker is registered
    bool handed;
    std::vector<std::string> taken, queued;
    bool ready_fd_raised;
  };
  const auto nothing = [](ChannelSender<std::string>&) {};
  // In the last two cases the taker has room for everything and is still passed over: taking "abc"
  // would overtake "first", and a requested stop also leaves it no longer idle.
  const std::vector<Case> cases = {
      {"taken whole", std::string::npos, nothing, true, {"abc"}, {}, false},
      {"taken in part", 1, nothing, true, {"a"}, {"bc"}, true},
      {"declined", 0, nothing, false, {}, {"abc"}, true},
      {"an item queued first", std::string::npos,
       [](ChannelSender<std::string>& sender) { sender.send_final("first"); }, false, {},
       {"first", "abc"}, true},
      {"a stop requested", std::string::npos,
       [](ChannelSender<std::string>& sender) { sender.request_stop(); }, false, {}, {"abc"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [sender, receiver] = make_bounded_channel<std::string>(4);
    TextTaker taker;
    taker.room = c.room;
    std::string item = "abc";
    {
      auto registered = receiver.wake_while_waiting(taker);
      ASSERT_TRUE(registered);
      c.before(sender);
      // True covers a partial take too: the channel has then queued the rest, "bc", itself, so
      // sending the item again would duplicate text.
      EXPECT_EQ(sender.hand_over(item), c.handed);
    }
    // What was not handed over goes the usual way, unchanged.
    if (!c.handed) {
      EXPECT_EQ(item, "abc");
      sender.send_final(item);
    }
    EXPECT_EQ(taker.taken, c.taken);
    // Checked before the drain, because emptying the queue lowers the descriptor.
    EXPECT_EQ(fd_ready(receiver.ready_fd()), c.ready_fd_raised);
    EXPECT_EQ(drain_texts(receiver), c.queued);
  }
}

TEST(BoundedChannel, NothingIsHandedOverWithoutATakerOrOnceItsWaitEnded) {
  auto [sender, receiver] = make_bounded_channel<std::string>(4);
  TextTaker taker;
  std::string item = "abc";
  EXPECT_FALSE(sender.hand_over(item)) << "nobody waits";
  { auto registered = receiver.wake_while_waiting(taker); }
  EXPECT_FALSE(sender.hand_over(item)) << "the wait ended";
  HomeWake plain(asio::any_io_executor{});
  {
    // Registered as a plain ChannelWake, it gives the channel no take_now to call.
    auto registered = receiver.wake_while_waiting(static_cast<ChannelWake&>(plain));
    EXPECT_FALSE(sender.hand_over(item)) << "a wake that takes nothing";
  }
  EXPECT_TRUE(taker.taken.empty());
  EXPECT_EQ(item, "abc");
}

}  // namespace
}  // namespace halvion
