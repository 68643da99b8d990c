/*
 * Keeps one running drain, or one claim, for each busy key: the key's presence in the map marks it
 * as taken, and its deque holds the tasks that came later. The drain awaits those one by one and
 * erases the key when none is left.
 */
#include "base/keyed_task_queue.h"

#include <optional>
#include <utility>

namespace halvion {

void KeyedTaskQueue::enqueue(const std::string& key, Task<void> task) {
  enqueue(key, runtime_.executor(), std::move(task));
}

void KeyedTaskQueue::enqueue(const std::string& key, const asio::any_io_executor& where,
                             Task<void> task) {
  {
    std::lock_guard lock(mutex_);
    auto [it, first] = waiting_.try_emplace(key);
    if (!first) {
      it->second.push_back(std::move(task));
      return;
    }
  }
  // Spawning outside the lock is fine, as the key is already in the map and later tasks line up
  // behind this one.
  runtime_.spawn(where, drain(key, std::move(task)));
}

bool KeyedTaskQueue::claim_if_idle(const std::string& key) {
  std::lock_guard lock(mutex_);
  return waiting_.try_emplace(key).second;
}

void KeyedTaskQueue::release(const std::string& key, const asio::any_io_executor& where) {
  if (std::optional<Task<void>> next = next_or_let_go(key)) {
    runtime_.spawn(where, drain(key, std::move(*next)));
  }
}

void KeyedTaskQueue::run_claimed(const std::string& key, const asio::any_io_executor& where,
                                 Task<void> task) {
  runtime_.spawn(where, drain(key, std::move(task)));
}

Task<void> KeyedTaskQueue::drain(std::string key, Task<void> first) {
  std::optional<Task<void>> next(std::move(first));
  while (next) {
    try {
      co_await std::move(*next);
    } catch (...) {
      // One failed task must not stall the ones queued behind it.
    }
    next.reset();
    next = next_or_let_go(key);
  }
}

std::optional<Task<void>> KeyedTaskQueue::next_or_let_go(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(key);
  // The caller holds the key, so find cannot miss. Testing and erasing under one lock keeps a task
  // from being queued in between and stranded.
  if (it->second.empty()) {
    waiting_.erase(it);
    return std::nullopt;
  }
  std::optional<Task<void>> next(std::move(it->second.front()));
  it->second.pop_front();
  return next;
}

}  // namespace halvion
