// A bounded channel from any number of sending tasks to one receiver, with a stop request.
//
//   auto [sender, receiver] = make_bounded_channel<Command>(100);
//   SendOutcome sent = co_await sender.send(command);   // waits while 100 wait unread
//   std::optional<Command> next = receiver.try_receive();
//
// - Sends wait for room without a time limit, in the order they began; a send fails (closed)
//   only once the receiver is gone, or once a stop was requested and it would have to wait.
// - The receiver takes items in the order they were sent. When every sender is gone and
//   nothing is left, ended() turns true: no more items will come.
// - send_final(item) queues one last item at once, past the bound if need be, and raises the
//   stop request: waiting sends fail at once, and the receiver's stop descriptor turns ready,
//   so a receiver blocked on something else (a peer that reads nothing) can give up on it.
// - The receiver waits in poll() or as an asio descriptor: ready_fd() reads as ready while an
//   item waits or no sender is left; stop_fd() once a stop was requested. A receiver that goes
//   drops what is queued and makes every send fail.
// - A receiver that waits on a worker of the runtime can also be woken directly: while a
//   ChannelWake it gave is registered (wake_while_waiting), a sender on the receiver's own
//   thread wakes it through that, without raising the descriptor; the kernel is not involved
//   in the hand-off. Senders on other threads raise ready_fd() as before, so the receiver
//   keeps watching it. A receiver woken directly looks with try_receive() and ended() before
//   it waits again: the descriptor does not show what woke it.
// - A receiver that registers a ChannelTaker for its wait can also be handed an item on the
//   spot by a sender on another thread (hand_over), while nothing is queued: the sender's own
//   thread then does the receiver's work with it, and nobody is woken.
// Safe from any thread; the lock is held only for one queue operation, never across a wait.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/async_runtime.h"
#include "base/fd_signal.h"

namespace halvion {

enum class SendOutcome { sent, closed };

template <typename T>
class ChannelSender;
template <typename T>
class ChannelReceiver;

// What a waiting receiver registers so that a sender on its own thread can wake it directly.
class ChannelWake {
 public:
  // Called by a sender, under the channel's lock (so it must not call into the channel), when
  // an item came or the last sender went while the receiver waits. Wakes the receiver and
  // returns true when the caller runs on the receiver's own thread; otherwise does nothing and
  // returns false, and the channel raises the ready descriptor instead.
  virtual bool wake_from_this_thread() = 0;

 protected:
  ~ChannelWake() = default;
};

// A ChannelWake that can also take an item at once, on the sender's thread, while the receiver
// waits with nothing queued (ChannelSender::hand_over).
template <typename T>
class ChannelTaker : public ChannelWake {
 public:
  // part: some of the item was dealt with and `item` now holds the rest, which the channel
  // queues as an item of its own. none: `item` is as it was and takes the usual way.
  enum class Taken { none, all, part };

  // Called under the channel's lock (so it must not call into the channel), on the sender's
  // thread, which is not the receiver's own.
  virtual Taken take_now(T& item) = 0;

 protected:
  ~ChannelTaker() = default;
};

namespace bounded_channel_detail {

// A sender waiting for room, woken by whoever makes room (or ends the wait for good).
class RoomWaiter {
 public:
  explicit RoomWaiter(const asio::any_io_executor& executor) : wake_(executor, 1) {}
  void wake() { wake_.try_send(asio::error_code{}, true); }
  Task<void> wait() { co_await wake_.async_receive(asio::use_awaitable); }

 private:
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> wake_;
};

template <typename T>
struct Core {
  explicit Core(std::size_t bound) : capacity(bound) {}

  std::mutex mutex;
  std::deque<T> items;
  const std::size_t capacity;
  std::size_t senders = 1;
  bool receiver_gone = false;
  bool stop_requested = false;
  std::deque<std::shared_ptr<RoomWaiter>> room_waiters;  // in the order their sends began
  FdSignal ready;
  FdSignal stop;
  ChannelWake* wake = nullptr;      // registered while the receiver waits
  ChannelTaker<T>* taker = nullptr;  // the same, when it takes items handed over

  // An item came or the last sender went: the waiting receiver is woken directly where it can
  // be, else through its descriptor.
  void signal_ready() {
    if (wake != nullptr && wake->wake_from_this_thread()) {
      wake = nullptr;
      taker = nullptr;  // awake: it takes its items itself
      return;
    }
    ready.raise();
  }
  // The receiver took an item.
  void update_ready() {
    if (items.empty() && senders != 0) ready.lower();
  }
  void wake_first() {
    if (!room_waiters.empty()) room_waiters.front()->wake();
  }
  void wake_all() {
    for (auto& waiter : room_waiters) waiter->wake();
  }
  void forget(const std::shared_ptr<RoomWaiter>& waiter) {
    for (auto it = room_waiters.begin(); it != room_waiters.end(); ++it) {
      if (*it == waiter) {
        room_waiters.erase(it);
        return;
      }
    }
  }
};

enum class Attempt { sent, closed, wait };

}  // namespace bounded_channel_detail

template <typename T>
class ChannelSender {
  using Core = bounded_channel_detail::Core<T>;
  using RoomWaiter = bounded_channel_detail::RoomWaiter;
  using Attempt = bounded_channel_detail::Attempt;

 public:
  ChannelSender(const ChannelSender& other) : core_(other.core_) {
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  ChannelSender(ChannelSender&& other) noexcept = default;
  ChannelSender& operator=(ChannelSender other) noexcept {
    std::swap(core_, other.core_);
    return *this;
  }
  ~ChannelSender() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    if (--core_->senders == 0) core_->signal_ready();
  }

  // Queues `item`, waiting for room as long as it takes; closed when the receiver is gone,
  // or when a stop was requested and there is no room.
  Task<SendOutcome> send(T item) {
    std::shared_ptr<RoomWaiter> waiter;
    for (;;) {
      Attempt attempt = try_send(item, waiter);
      if (attempt == Attempt::sent) co_return SendOutcome::sent;
      if (attempt == Attempt::closed) co_return SendOutcome::closed;
      if (!waiter) {
        waiter = std::make_shared<RoomWaiter>(co_await asio::this_coro::executor);
        continue;  // joins the queue of waiters under the lock, then waits
      }
      co_await waiter->wait();
    }
  }

  // Queues `item` at once, past the bound if need be, and requests the stop. Closed, with
  // nothing queued, when the receiver is gone.
  SendOutcome send_final(T item) {
    std::lock_guard lock(core_->mutex);
    if (core_->receiver_gone) return SendOutcome::closed;
    core_->items.push_back(std::move(item));
    core_->signal_ready();
    raise_stop();
    return SendOutcome::sent;
  }

  // From a thread other than the receiver's: gives `item` to the receiver's ChannelTaker while
  // it waits and nothing is queued, or waits to be. True when the taker dealt with it, wholly
  // or in part (the rest is then queued behind nothing, and the receiver woken for it); false,
  // with `item` as it was, when it has to be sent the usual way. Never waits.
  bool hand_over(T& item) {
    using Taken = typename ChannelTaker<T>::Taken;
    std::lock_guard lock(core_->mutex);
    if (core_->taker == nullptr || core_->receiver_gone || core_->stop_requested ||
        !core_->items.empty() || !core_->room_waiters.empty()) {
      return false;
    }
    switch (core_->taker->take_now(item)) {
      case Taken::none:
        return false;
      case Taken::all:
        return true;
      case Taken::part:
        core_->items.push_back(std::move(item));
        core_->signal_ready();
        return true;
    }
    return false;
  }

  // The stop without a last item.
  void request_stop() {
    std::lock_guard lock(core_->mutex);
    raise_stop();
  }

 private:
  template <typename U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_bounded_channel(std::size_t);
  explicit ChannelSender(std::shared_ptr<Core> core) : core_(std::move(core)) {}

  void raise_stop() {
    core_->stop_requested = true;
    core_->stop.raise();
    core_->wake_all();
  }

  // One look under the lock. A waiter that is given is (or joins) the queue of waiters and
  // sends only at its turn, so sends keep the order in which they began.
  Attempt try_send(T& item, const std::shared_ptr<RoomWaiter>& waiter) {
    std::lock_guard lock(core_->mutex);
    if (core_->receiver_gone) {
      if (waiter) core_->forget(waiter);
      return Attempt::closed;
    }
    const bool my_turn = core_->room_waiters.empty() || core_->room_waiters.front() == waiter;
    if (my_turn && core_->items.size() < core_->capacity) {
      if (waiter && !core_->room_waiters.empty()) core_->room_waiters.pop_front();
      core_->items.push_back(std::move(item));
      core_->signal_ready();
      if (core_->items.size() < core_->capacity) core_->wake_first();
      return Attempt::sent;
    }
    if (core_->stop_requested) {
      if (waiter) core_->forget(waiter);
      return Attempt::closed;
    }
    if (waiter && std::find(core_->room_waiters.begin(), core_->room_waiters.end(), waiter) ==
                      core_->room_waiters.end()) {
      core_->room_waiters.push_back(waiter);
    }
    return Attempt::wait;
  }

  std::shared_ptr<Core> core_;
};

template <typename T>
class ChannelReceiver {
  using Core = bounded_channel_detail::Core<T>;

 public:
  // Keeps a ChannelWake registered for as long as it lives (the receiver's wait).
  class WakeRegistration {
   public:
    WakeRegistration(WakeRegistration&& other) noexcept : core_(std::move(other.core_)) {}
    WakeRegistration& operator=(WakeRegistration&&) = delete;
    ~WakeRegistration() {
      if (!core_) return;
      std::lock_guard lock(core_->mutex);
      core_->wake = nullptr;
      core_->taker = nullptr;
    }
    // False when nothing was registered: an item waits already, or no sender is left.
    explicit operator bool() const { return core_ != nullptr; }

   private:
    friend class ChannelReceiver;
    explicit WakeRegistration(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    std::shared_ptr<Core> core_;
  };

  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&&) noexcept = default;
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() {
    if (!core_) return;
    std::deque<T> dropped;
    std::lock_guard lock(core_->mutex);
    core_->receiver_gone = true;
    dropped.swap(core_->items);
    core_->wake_all();
  }

  // The next item, or none when nothing waits (see ended()).
  std::optional<T> try_receive() {
    std::lock_guard lock(core_->mutex);
    if (core_->items.empty()) return std::nullopt;
    std::optional<T> item(std::move(core_->items.front()));
    core_->items.pop_front();
    core_->update_ready();
    core_->wake_first();
    return item;
  }

  // No sender is left and nothing is queued.
  bool ended() const {
    std::lock_guard lock(core_->mutex);
    return core_->senders == 0 && core_->items.empty();
  }

  bool stop_requested() const {
    std::lock_guard lock(core_->mutex);
    return core_->stop_requested;
  }

  // Registers `wake` for the wait that follows, until the registration goes; one at a time.
  // Checked under the same lock as the senders': an item sent after the receiver's last look
  // either is seen here (nothing is registered, and the receiver takes it instead of waiting)
  // or finds the registration (or, from another thread, raises ready_fd()).
  [[nodiscard]] WakeRegistration wake_while_waiting(ChannelWake& wake) {
    return register_wake(wake, nullptr);
  }
  // The same, and `taker` takes the items handed over meanwhile (ChannelSender::hand_over).
  [[nodiscard]] WakeRegistration wake_while_waiting(ChannelTaker<T>& taker) {
    return register_wake(taker, &taker);
  }

  int ready_fd() const { return core_->ready.fd(); }
  int stop_fd() const { return core_->stop.fd(); }

 private:
  template <typename U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_bounded_channel(std::size_t);
  explicit ChannelReceiver(std::shared_ptr<Core> core) : core_(std::move(core)) {}

  WakeRegistration register_wake(ChannelWake& wake, ChannelTaker<T>* taker) {
    std::lock_guard lock(core_->mutex);
    if (!core_->items.empty() || core_->senders == 0) return WakeRegistration(nullptr);
    core_->wake = &wake;
    core_->taker = taker;
    return WakeRegistration(core_);
  }

  std::shared_ptr<Core> core_;
};

// A new channel with room for `capacity` items, its one sender and its receiver.
template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_bounded_channel(std::size_t capacity) {
  auto core = std::make_shared<bounded_channel_detail::Core<T>>(capacity);
  return {ChannelSender<T>(core), ChannelReceiver<T>(core)};
}

}  // namespace halvion
