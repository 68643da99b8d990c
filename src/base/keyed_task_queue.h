// Runs the tasks that share a key one after another, each to its end, in the order in which
// they were queued; tasks under different keys run side by side. Terminal writes, resizes
// and disconnects of one session go through one key, so typed text keeps its order even
// though each is its own asynchronous command.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/async_runtime.h"

namespace halvion {

class KeyedTaskQueue {
 public:
  explicit KeyedTaskQueue(AsyncRuntime& runtime) : runtime_(runtime) {}
  KeyedTaskQueue(const KeyedTaskQueue&) = delete;
  KeyedTaskQueue& operator=(const KeyedTaskQueue&) = delete;

  // Safe from any thread. `task` has not started yet (coroutines start when first awaited);
  // it starts once every task queued earlier under `key` has finished, on `where` (give the
  // same executor for the same key). The runtime must be shut down before the queue ends.
  void enqueue(const std::string& key, const asio::any_io_executor& where, Task<void> task);
  // On the next worker in turn.
  void enqueue(const std::string& key, Task<void> task);

  // Claims `key` for work done on the caller's own thread, when no task of it runs or waits;
  // false when one does. Tasks queued under `key` meanwhile wait until the claim ends, with
  // release() or run_claimed().
  bool claim_if_idle(const std::string& key);
  // Ends a claim: the tasks queued meanwhile start, on `where`.
  void release(const std::string& key, const asio::any_io_executor& where);
  // Ends a claim with `task`, which runs on `where` ahead of the tasks queued meanwhile.
  void run_claimed(const std::string& key, const asio::any_io_executor& where, Task<void> task);

 private:
  Task<void> drain(std::string key, Task<void> first);
  // The next task waiting under `key` (a task of it, or a claim, just ended), or none: then the
  // key is let go, and the next task queued under it starts a drain of its own.
  std::optional<Task<void>> next_or_let_go(const std::string& key);

  AsyncRuntime& runtime_;
  std::mutex mutex_;
  // A key is present while one of its tasks runs; the deque holds those still waiting.
  std::unordered_map<std::string, std::deque<Task<void>>> waiting_;
};

}  // namespace halvion
