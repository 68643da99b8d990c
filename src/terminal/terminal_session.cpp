#include "terminal/terminal_session.h"

#include <utility>

namespace halvion {
namespace {

void answer_all(std::deque<TerminalSession::Completion>& answers, const Status& status) {
  for (TerminalSession::Completion& done : answers) done(status);
}

}  // namespace

TerminalSession::TerminalSession(std::size_t capacity) : capacity_(capacity) {}

TerminalSession::IdleLease::~IdleLease() {
  if (session_ == nullptr) return;
  std::lock_guard lock(session_->mutex_);
  session_->idle_writer_ = nullptr;
}

void TerminalSession::queue(TerminalCommand command) {
  queued_.push_back(std::move(command));
  ready_.raise();
}

void TerminalSession::submit(TerminalCommand command, Completion done) {
  {
    std::unique_lock lock(mutex_);
    if (closed_) {
      lock.unlock();
      done(make_error(kSshChannelEnded));
      return;
    }
    auto* write = std::get_if<TerminalWrite>(&command);
    // The task waits idle with nothing before this write: it may go out from here.
    if (write != nullptr && idle_writer_ != nullptr && queued_.empty() && held_.empty() &&
        !stop_requested_) {
      const std::size_t sent = idle_writer_->write_now(write->data);
      if (sent > 0 && sent >= write->data.size()) {
        lock.unlock();
        done(ok_status());
        return;
      }
      // The rest waits for the connection in the task, as any write does.
      write->data.erase(0, sent);
    }
    if (held_.empty() && queued_.size() < capacity_) {
      queue(std::move(command));
    } else if (stop_requested_) {
      lock.unlock();
      done(make_error(kSshChannelEnded));
      return;
    } else {
      held_.push_back(Held{std::move(command), std::move(done)});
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
    queue(TerminalDisconnect{});
    stop_requested_ = true;
    stop_.raise();
    for (Held& held : held_) refused.push_back(std::move(held.done));
    held_.clear();
  }
  answer_all(refused, make_error(kSshChannelEnded));
  return ok_status();
}

void TerminalSession::admit_held(std::deque<Held>& answered) {
  while (!held_.empty() && queued_.size() < capacity_) {
    queue(std::move(held_.front().command));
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
    if (queued_.empty()) ready_.lower();
  }
  for (Held& held : admitted) held.done(ok_status());
  return next;
}

bool TerminalSession::stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_requested_;
}

TerminalSession::IdleLease TerminalSession::lend_while_idle(IdleWriter& writer) {
  std::lock_guard lock(mutex_);
  if (!queued_.empty() || closed_) return IdleLease(nullptr);
  idle_writer_ = &writer;
  return IdleLease(this);
}

void TerminalSession::close() {
  std::deque<Completion> refused;
  std::deque<TerminalCommand> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    idle_writer_ = nullptr;
    dropped.swap(queued_);
    for (Held& held : held_) refused.push_back(std::move(held.done));
    held_.clear();
  }
  answer_all(refused, make_error(kSshChannelEnded));
}

bool TerminalSession::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace halvion
