/*
 * Passes commands from any thread to the session's task through one bounded queue, with a second
 * line for those that found it full. One mutex guards both lines, the closed flag and the stop
 * time. Completions are moved out under the lock and called after it is released, so one may call
 * back into the session without a deadlock.
 */
#include "terminal/terminal_session.h"

#include <utility>

namespace halvion {
namespace {

void answer_all(std::deque<TerminalSession::Completion>& answers, const Status& status) {
  for (TerminalSession::Completion& done : answers) done(status);
}

}  // namespace

TerminalSession::TerminalSession(std::size_t capacity) : capacity_(capacity) {}

// Call with the lock held; it checks no capacity, which lets a disconnect in as the 101st command.
void TerminalSession::queue(TerminalCommand command) {
  queued_.push_back(std::move(command));
  ready_.raise();
}

void TerminalSession::submit(TerminalCommand command, Completion done) {
  {
    std::unique_lock lock(mutex_);
    // Closed is looked at first: a session both stopped and closed answers that the channel ended.
    const char* refused = closed_ ? kSshChannelEnded : stop_.raised() ? kSshSessionNotConnected
                                                                     : nullptr;
    // A newcomer may not pass a command that is already held, or the order would break.
    if (refused == nullptr && held_.empty() && queued_.size() < capacity_) {
      queue(std::move(command));
    } else if (refused == nullptr) {
      held_.push_back(Held{std::move(command), std::move(done)});
      return;
    } else {
      lock.unlock();
      done(make_error(refused));
      return;
    }
  }
  done(ok_status());
}

Status TerminalSession::submit_disconnect() {
  std::deque<Completion> refused;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return make_error(kSshDisconnectChannelClosed);
    if (stop_.raised()) return ok_status();
    queue(TerminalDisconnect{});
    stopped_at_ = std::chrono::steady_clock::now();
    stop_.raise();
    // Held commands never get a place after a stop, so nothing follows the disconnect in the
    // queue.
    for (Held& held : held_) refused.push_back(std::move(held.done));
    held_.clear();
  }
  answer_all(refused, make_error(kSshChannelEnded));
  return ok_status();
}

void TerminalSession::admit_held(std::deque<Held>& answered) {
  while (!held_.empty() && queued_.size() < capacity_) {
    queue(std::move(held_.front().command));
    // Only the completion is still of use here; the command has been moved into the queue.
    answered.push_back(std::move(held_.front()));
    held_.pop_front();
  }
}

std::optional<TerminalCommand> TerminalSession::take() {
  std::deque<Held> admitted;
  std::optional<TerminalCommand> next;
  {
    std::lock_guard lock(mutex_);
    if (queued_.empty()) return std::nullopt;
    next.emplace(std::move(queued_.front()));
    queued_.pop_front();
    admit_held(admitted);
    // Lowered only after held commands had their chance to move up, so the task is not left asleep
    // with work queued.
    if (queued_.empty()) ready_.lower();
  }
  for (Held& held : admitted) held.done(ok_status());
  return next;
}

bool TerminalSession::stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_.raised();
}

std::chrono::steady_clock::time_point TerminalSession::stopped_at() const {
  std::lock_guard lock(mutex_);
  return stopped_at_;
}

void TerminalSession::close() {
  std::deque<Completion> refused;
  std::deque<TerminalCommand> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Swapped out so that the dropped commands are destroyed after the lock is released.
    dropped.swap(queued_);
    for (Held& held : held_) refused.push_back(std::move(held.done));
    held_.clear();
  }
  answer_all(refused, make_error(kSshChannelEnded));
}

}  // namespace halvion
