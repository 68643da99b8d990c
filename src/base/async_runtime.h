// The asynchronous runtime: C++20 coroutines on a small pool of worker threads (asio), plus a
// separate pool for calls that block (Secret Service, HTTP, SQLite waits), so that a slow call
// never holds a worker that network tasks need.
//
//   AsyncRuntime runtime;
//   runtime.spawn(some_task());                       // runs on its own, nobody waits for it
//   runtime.spawn(runtime.executor_for(id), task());  // on the worker that `id` names
//   Task<int> t() { int n = co_await runtime.run_blocking([] { return slow(); }); ... }
//
// Each worker thread runs an event loop of its own. One loop shared by every worker hands its
// socket wait from thread to thread and wakes a second thread for each completion that comes
// with more work queued; a terminal session's keystroke then crosses several threads on its way.
// Work that hands over to other work (a session's commands to its task) is placed by one key
// on one worker, where the hand-off wakes nothing; other tasks go to the workers in turn.
// A task spawned from another thread reaches its worker through the worker's inbox
// (worker_inbox.h), not through asio's post.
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
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace halvion {

template <typename T>
using Task = asio::awaitable<T>;

class WorkerInbox;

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

  // A worker's executor, each call the next worker in turn.
  asio::any_io_executor executor();
  // The executor of the worker that `key` names: the same worker for the same key.
  asio::any_io_executor executor_for(std::string_view key);
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts `task` on the next worker in turn, or on `where`, and returns at once.
  void spawn(Task<void> task);
  void spawn(const asio::any_io_executor& where, Task<void> task);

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
    Context() : asio::io_context(1) {}
    using asio::io_context::shutdown;
  };

  using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;

  // The inbox of the worker that runs `where`, if a worker does.
  WorkerInbox* inbox_of(const asio::any_io_executor& where) const;

  // One loop per worker thread, each told that one thread runs it.
  std::vector<std::unique_ptr<Context>> loops_;
  // Each loop's inbox, in the same order; they go before the loops.
  std::vector<std::unique_ptr<WorkerInbox>> inboxes_;
  std::vector<WorkGuard> work_;
  std::atomic<std::size_t> next_loop_{0};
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

// Whether the calling thread is the worker that runs `executor` (false for an executor that is
// not a worker's).
inline bool running_in_this_thread(const asio::any_io_executor& executor) {
  const auto* worker = executor.target<asio::io_context::executor_type>();
  return worker != nullptr && worker->running_in_this_thread();
}

// Lets the tasks that wait for this task's worker run before it goes on. A task that keeps
// finding work without waiting (a session under a stream of output) calls it between items:
// its worker runs other sessions and commands too, which would otherwise wait for the stream.
inline Task<void> yield_to_other_tasks() {
  asio::any_io_executor executor = co_await asio::this_coro::executor;
  co_await asio::post(executor, asio::use_awaitable);
}

template <typename Fn>
Task<std::invoke_result_t<Fn>> AsyncRuntime::run_blocking(Fn fn) {
  return run_on_pool(blocking_, std::move(fn));
}

}  // namespace halvion
