/*
 * Runs coroutines on real worker threads and checks where they execute, in what order they start
 * and what becomes of unfinished ones at shutdown. Tasks record thread ids, names or counters,
 * then fulfil a promise on which the test thread blocks, mostly with a time limit so that a hang
 * becomes a failure. Many tasks reach the test's locals by reference, so those locals must stay
 * alive while the tasks can still run.
 */
#include "base/async_runtime.h"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/async_mutex.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;

// The lambdas that make tasks below are named, never temporaries: a task starts after the
// expression that made it has ended, and a temporary lambda's captures would be gone.

Task<void> sleep_for(std::chrono::milliseconds delay) {
  // The timer sits on the task's own executor, so the wait frees the worker for other tasks and
  // ends on that same worker.
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
}

TEST(AsyncRuntime, RunBlockingLeavesTheWorkersAndComesBack) {
  // With a single worker, resuming on the task's own executor must give the same thread id as
  // before the call.
  AsyncRuntime runtime({.worker_threads = 1, .blocking_threads = 1});
  std::promise<std::vector<std::thread::id>> done;
  auto task = [](AsyncRuntime& rt, std::promise<std::vector<std::thread::id>>& out) -> Task<void> {
    // Filled in order: [0] the worker before the call, [1] the thread that ran the blocking
    // function, [2] the thread after resumption.
    std::vector<std::thread::id> seen{std::this_thread::get_id()};
    int n = co_await rt.run_blocking([&] {
      seen.push_back(std::this_thread::get_id());
      return 41;
    });
    seen.push_back(std::this_thread::get_id());
    EXPECT_EQ(n, 41);
    std::string caught;
    try {
      co_await rt.run_blocking([] { throw std::runtime_error("blocked call failed"); });
    } catch (const std::exception& e) {
      caught = e.what();
    }
    EXPECT_EQ(caught, "blocked call failed");
    out.set_value(seen);
  };
  runtime.spawn(task(runtime, done));
  auto future = done.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  auto seen = future.get();
  EXPECT_NE(seen[1], seen[0]) << "the blocking call ran on a worker";
  EXPECT_EQ(seen[2], seen[0]) << "the task did not resume on its worker";
}

TEST(AsyncRuntime, TasksOfOneKeyShareAWorkerOthersTakeTheWorkersInTurn) {
  AsyncRuntime runtime({.worker_threads = 4, .blocking_threads = 1});
  std::mutex mutex;
  std::set<std::thread::id> keyed_threads;
  std::set<std::thread::id> spread_threads;
  std::atomic<int> left{0};
  std::promise<void> done;
  auto note = [&](std::set<std::thread::id>& into) {
    std::lock_guard lock(mutex);
    into.insert(std::this_thread::get_id());
  };
  // Each task looks at its thread before and after a suspension: it resumes where it started.
  auto task = [&](std::set<std::thread::id>& into) -> Task<void> {
    note(into);
    co_await sleep_for(1ms);
    note(into);
    // fetch_sub returns the old count, so just the task that sees 1 fulfils the promise; a second
    // set_value would throw.
    if (left.fetch_sub(1) == 1) done.set_value();
  };
  constexpr int kTasks = 8;
  // Set to 16 before the first spawn, since a task may finish while the loop is still spawning.
  left = 2 * kTasks;
  for (int i = 0; i < kTasks; ++i) {
    runtime.spawn(runtime.executor_for("session-1"), task(keyed_threads));
    // Only these spawns advance the runtime's turn counter; executor_for leaves it alone. Eight
    // tasks over four workers therefore put two on each, which gives the four threads expected
    // below.
    runtime.spawn(task(spread_threads));
  }
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(keyed_threads.size(), 1u);
  EXPECT_EQ(spread_threads.size(), 4u);
}

TEST(AsyncRuntime, TasksHandedToAWorkerFromOtherThreadsStartThereInTheOrderGiven) {
  AsyncRuntime runtime({.worker_threads = 2, .blocking_threads = 1});
  const asio::any_io_executor home = runtime.executor_for("session-1");
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::vector<std::string> started;
  std::atomic<int> left{0};
  std::promise<void> done;
  auto task = [&](std::string name) -> Task<void> {
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
      started.push_back(name);
    }
    // Counted down after the name is recorded, so once the promise is fulfilled the test can read
    // `started` and `threads` without the mutex.
    if (left.fetch_sub(1) == 1) done.set_value();
    co_return;
  };
  // Spawned on the worker itself too: those start on its own queue, beside the handed ones.
  auto from_home = [&](int i) -> Task<void> {
    // This runs on the home worker, so spawn takes the co_spawn path instead of the inbox.
    runtime.spawn(home, task("home " + std::to_string(i)));
    co_return;
  };
  constexpr int kTasks = 500;
  // The from_home tasks don't count themselves, only the task each one spawns: 500 from each of
  // three givers, 1500 in all.
  left = 3 * kTasks;
  std::thread other([&] {
    for (int i = 0; i < kTasks; ++i) runtime.spawn(home, task("other " + std::to_string(i)));
  });
  for (int i = 0; i < kTasks; ++i) {
    runtime.spawn(home, task("test " + std::to_string(i)));
    runtime.spawn(home, from_home(i));
  }
  // Joined before the assertion, which may leave the test early; destroying a joinable std::thread
  // would terminate the program.
  other.join();
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(threads.size(), 1u);
  // Each giver's tasks in its order.
  for (const std::string giver : {"test ", "other ", "home "}) {
    // How the givers interleave is not fixed, so the start order is filtered by name prefix and
    // compared for one giver at a time.
    std::vector<std::string> seen, given;
    for (const std::string& name : started) {
      if (name.rfind(giver, 0) == 0) seen.push_back(name);
    }
    for (int i = 0; i < kTasks; ++i) given.push_back(giver + std::to_string(i));
    EXPECT_EQ(seen, given);
  }
}

// Under the sanitizers: what still waits in an inbox goes with the runtime, unstarted, and
// leaks nothing.
TEST(AsyncRuntime, ShutdownWithTasksStillInAWorkersInboxEndsCleanly) {
  auto runtime = std::make_unique<AsyncRuntime>(
      AsyncRuntime::Options{.worker_threads = 1, .blocking_threads = 1});
  std::promise<void> holding, release;
  std::shared_future<void> released = release.get_future().share();
  // Holds the only worker, so that what is handed over meanwhile waits in its inbox.
  auto blocker = [&]() -> Task<void> {
    holding.set_value();
    // Blocks the thread itself rather than suspending the coroutine, so the worker's loop can run
    // nothing else.
    released.wait();
    co_return;
  };
  auto handed = [](std::string) -> Task<void> { co_return; };
  runtime->spawn(blocker());
  ASSERT_EQ(holding.get_future().wait_for(5s), std::future_status::ready);
  // The long string gives each unstarted coroutine frame memory of its own to free, so a frame
  // that was never destroyed would show up as a leak.
  for (int i = 0; i < 3; ++i) runtime->spawn(handed(std::string(100, 'x')));
  // shutdown() joins the worker, which is stuck until `release` is set; called on the test thread
  // it would never return.
  std::thread stopper([&] { runtime->shutdown(); });
  // Gives the stopper time to stop the loop before the worker is let go.
  std::this_thread::sleep_for(20ms);
  release.set_value();
  stopper.join();
  runtime.reset();
}

TEST(AsyncMutex, WaitersSuspendAndGetTheLockInTurn) {
  AsyncRuntime runtime({.worker_threads = 4, .blocking_threads = 1});
  AsyncMutex<std::vector<int>> guarded(runtime.executor());
  std::atomic<int> inside{0};
  std::atomic<int> overlap{0};
  std::atomic<int> finished{0};
  std::promise<void> all_done;
  constexpr int kTasks = 50;
  auto task = [&](int i) -> Task<void> {
    auto list = co_await guarded.lock();
    // A nonzero old value means another task is already between lock and release.
    if (inside.fetch_add(1) != 0) overlap.fetch_add(1);
    co_await sleep_for(1ms);  // suspend while holding the lock
    list->push_back(i);
    inside.fetch_sub(1);
    list.release();
    // With 50 tasks, the last one sees 49 and fulfils the promise.
    if (finished.fetch_add(1) + 1 == kTasks) all_done.set_value();
  };
  for (int i = 0; i < kTasks; ++i) runtime.spawn(task(i));
  ASSERT_EQ(all_done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(overlap.load(), 0);
  std::promise<std::size_t> size;
  // The temporary guard lasts until the end of the full expression, so the size is read under the
  // lock.
  auto read_size = [&]() -> Task<void> { size.set_value((co_await guarded.lock())->size()); };
  runtime.spawn(read_size());
  EXPECT_EQ(size.get_future().get(), static_cast<std::size_t>(kTasks));
}

TEST(AsyncRuntime, ShutdownEndsSuspendedTasksWhileWhatTheyHoldStillExists) {
  AsyncRuntime runtime({.worker_threads = 2, .blocking_threads = 1});
  auto guarded = std::make_unique<AsyncMutex<int>>(runtime.executor(), 0);
  std::promise<void> holding;
  auto holder = [&]() -> Task<void> {
    auto value = co_await guarded->lock();
    holding.set_value();
    co_await sleep_for(1h);  // never ends on its own
  };
  // Spawned once the holder has the lock, so it suspends inside lock() and shutdown has to destroy
  // a pending waiter too.
  auto waiter = [&]() -> Task<void> { co_await guarded->lock(); };
  runtime.spawn(holder());
  ASSERT_EQ(holding.get_future().wait_for(5s), std::future_status::ready);
  runtime.spawn(waiter());
  std::this_thread::sleep_for(20ms);
  runtime.shutdown();  // destroys the holder, whose guard gives the lock back
  guarded.reset();     // the state goes after the runtime's tasks, as in the application
}

}  // namespace
}  // namespace halvion
