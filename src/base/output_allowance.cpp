#include "base/output_allowance.h"

#include <algorithm>

namespace halvion {

OutputAllowance::OutputAllowance(const OutputAllowanceSizing& sizing)
    : sizing_(sizing), limit_(std::clamp(sizing.first, sizing.least, sizing.most)) {
  room_.raise();
}

void OutputAllowance::take(std::size_t bytes, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (out_ == 0) busy_since_ = now;
  out_ += bytes;
  if (out_ >= limit_) held_back_ = true;
  show_room();
}

void OutputAllowance::give_back(std::size_t bytes, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  bytes = std::min(bytes, out_);
  out_ -= bytes;
  given_back_ += bytes;
  if (out_ == 0) busy_ += now - busy_since_;
  measure(now);
  show_room();
}

// Only the time with output out counts: a screen that waits for output is not slow. And only
// a stretch in which the allowance was used up tells the screen's pace; otherwise it tells
// the device's, which says nothing about how much may wait.
void OutputAllowance::measure(Clock::time_point now) {
  const Clock::duration busy = busy_ + (out_ > 0 ? now - busy_since_ : Clock::duration{});
  if (busy < sizing_.ahead || busy <= Clock::duration{}) return;
  if (held_back_) {
    const double drawn_ahead = static_cast<double>(given_back_) *
                               std::chrono::duration<double>(sizing_.ahead).count() /
                               std::chrono::duration<double>(busy).count();
    limit_ = std::clamp(static_cast<std::size_t>(drawn_ahead), sizing_.least, sizing_.most);
  }
  busy_ = {};
  busy_since_ = now;
  given_back_ = 0;
  held_back_ = out_ >= limit_;
}

void OutputAllowance::show_room() {
  if (out_ < limit_) {
    room_.raise();
  } else {
    room_.lower();
  }
}

bool OutputAllowance::has_room() const {
  std::lock_guard lock(mutex_);
  return out_ < limit_;
}

std::size_t OutputAllowance::out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::size_t OutputAllowance::limit() const {
  std::lock_guard lock(mutex_);
  return limit_;
}

}  // namespace halvion
