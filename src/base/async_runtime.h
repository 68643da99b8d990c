// The asynchronous runtime: C++20 coroutines on a small pool of worker threads (asio), plus a
// separate pool for calls that block (Secret Service, HTTP, SQLite waits), so that a slow call
// never holds a worker that network tasks need.
//
//   AsyncRuntime runtime;
//   runtime.spawn(some_task());                       // runs on its own, nobody waits for it
//   Task<int> t() { int n = co_await runtime.run_blocking([] { return slow(); }); ... }
//
// A task that throws is ended quietly: exceptions never cross into the runtime's threads.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <cstddef>
#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace halvion {

template <typename T>
using Task = asio::awaitable<T>;

class AsyncRuntime {
 public:
  struct Options {
    std::size_t worker_threads = 4;
    std::size_t blocking_threads = 4;
  };

  AsyncRuntime();
  explicit AsyncRuntime(Options options);
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;
  // Shuts down (see shutdown()).
  ~AsyncRuntime();

  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts `task` on the worker threads and returns at once.
  void spawn(Task<void> task);

  // Runs `fn` on the blocking pool and resumes the awaiting task on its own executor with the
  // result. An exception thrown by `fn` is rethrown in the awaiting task.
  template <typename Fn>
  Task<std::invoke_result_t<Fn>> run_blocking(Fn fn);

  // Stops the pools, joins their threads and destroys the tasks still suspended on the
  // runtime, unfinished, while whatever they refer to still exists: call it before taking
  // down what tasks use (the application state). Idempotent.
  void shutdown();

 private:
  // An io_context whose pending work can be destroyed without destroying the context.
  class Context : public asio::io_context {
   public:
    using asio::io_context::shutdown;
  };

  Context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> workers_;
  asio::thread_pool blocking_;
  bool stopped_ = false;
};

// Runs `fn` on `pool` and resumes the awaiting task on its own executor with the result; an
// exception thrown by `fn` is rethrown in the awaiting task. For pools of a subsystem's own
// (the cloud link's HTTP requests), kept apart from the runtime's blocking pool.
template <typename Fn>
Task<std::invoke_result_t<Fn>> run_on_pool(asio::thread_pool& pool, Fn fn) {
  using R = std::invoke_result_t<Fn>;
  // void results travel as a placeholder so that one road serves both.
  using Slot = std::conditional_t<std::is_void_v<R>, bool, R>;
  std::optional<Slot> result;
  std::exception_ptr failure;
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [&](auto handler) {
        asio::post(pool, [&, handler = std::move(handler)]() mutable {
          try {
            if constexpr (std::is_void_v<R>) {
              fn();
              result.emplace(true);
            } else {
              result.emplace(fn());
            }
          } catch (...) {
            failure = std::current_exception();
          }
          auto home = asio::get_associated_executor(handler);
          asio::post(home, std::move(handler));
        });
      },
      asio::use_awaitable);
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<R>) co_return std::move(*result);
}

template <typename Fn>
Task<std::invoke_result_t<Fn>> AsyncRuntime::run_blocking(Fn fn) {
  return run_on_pool(blocking_, std::move(fn));
}

}  // namespace halvion
