/*
 * Runs commands one after another on a worker thread and settles replies that are dropped
 * unanswered. post queues a job under the mutex and wakes loop, which runs it with the mutex
 * released, so a job may itself post. Destruction sets stopping_, wakes the thread and joins it,
 * waiting for a running job but dropping queued ones.
 */
#include "platform/shell_commands.h"

#include <cstdio>
#include <exception>

namespace halvion {

CommandReply& CommandReply::operator=(CommandReply&& other) noexcept {
  if (this != &other) {
    // The reply being overwritten is answered first; otherwise the promise behind it would stay
    // open.
    if (sink_) answer(false, std::string(kUnansweredCommandText));
    sink_ = std::move(other.sink_);
    other.sink_ = nullptr;
  }
  return *this;
}

CommandReply::~CommandReply() {
  if (sink_) answer(false, std::string(kUnansweredCommandText));
}

void CommandReply::answer(bool ok, std::string text) {
  // The sink is taken out before it is called, so a second answer, even one made from inside the
  // sink, does nothing.
  Sink sink = std::move(sink_);
  sink_ = nullptr;
  if (sink) sink(ok, std::move(text));
}

// The thread starts at once and uses the mutex, queue and flag, so thread_ must stay the last
// member declared.
CommandWorker::CommandWorker() : thread_([this] { loop(); }) {}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void CommandWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void CommandWorker::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) {
        // Dropped jobs answer their replies as they go; do that outside the lock.
        std::deque<std::function<void()>> dropped;
        dropped.swap(jobs_);
        lock.unlock();
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A surprise in one command must not take the thread, and every later command, with it.
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "halvion: a command failed unexpectedly: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "halvion: a command failed unexpectedly\n");
    }
  }
}

}  // namespace halvion
