// A value behind an asynchronous mutex: a task that waits for the lock suspends instead of
// blocking its thread, and waiters get the lock in the order they asked for it.
//
//   AsyncMutex<int> counter(runtime.executor(), 1);
//   { auto n = co_await counter.lock(); ++*n; }   // released when the guard ends
//
// Built on a channel of capacity one: sending takes the one slot (the lock), receiving frees it.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/use_awaitable.hpp>

#include <utility>

#include "base/async_runtime.h"

namespace halvion {

template <typename T>
class AsyncMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

    // Gives the lock back before the guard ends.
    void release() {
      if (owner_ != nullptr) std::exchange(owner_, nullptr)->unlock();
    }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    AsyncMutex* owner_;
  };

  explicit AsyncMutex(asio::any_io_executor executor, T value = T{})
      : slot_(std::move(executor), 1), value_(std::move(value)) {}
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  Task<Guard> lock() {
    // A free lock is taken at once: the channel's own wait would resume the task through the
    // runtime's queue, a thread hand-off on every command. The slot is free only while nobody
    // waits, so the order of waiters is kept.
    if (!slot_.try_send()) co_await slot_.async_send(asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  void unlock() {
    slot_.try_receive([](auto&&...) {});
  }

  asio::experimental::concurrent_channel<void()> slot_;
  T value_;
};

}  // namespace halvion
