// Back-pressure for a terminal session's output on its way to the screen. The session's task
// takes from its allowance what it emits; whoever shows the output gives it back once shown.
// While the allowance is used up the task reads nothing more from its connection, so the
// network (TCP, the SSH window) slows the device instead of memory growing without end.
//
//   auto allowance = std::make_shared<OutputAllowance>(kLimit);
//   if (allowance->has_room()) { read; sink.emit_output(name, json, OutputCharge(allowance, n)); }
//   else wait until allowance->room_fd() reads as ready (beside the commands' descriptor).
//
// Safe from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

#include "base/fd_signal.h"

namespace halvion {

class OutputAllowance {
 public:
  // Room while less than `limit` bytes are out; one emit may go past it.
  explicit OutputAllowance(std::size_t limit) : limit_(limit) { room_.raise(); }
  OutputAllowance(const OutputAllowance&) = delete;
  OutputAllowance& operator=(const OutputAllowance&) = delete;

  void take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    out_ += bytes;
    if (out_ >= limit_) room_.lower();
  }
  void give_back(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    out_ -= bytes < out_ ? bytes : out_;
    if (out_ < limit_) room_.raise();
  }
  bool has_room() const {
    std::lock_guard lock(mutex_);
    return out_ < limit_;
  }
  std::size_t out() const {
    std::lock_guard lock(mutex_);
    return out_;
  }
  // Reads as ready while there is room.
  int room_fd() const { return room_.fd(); }

 private:
  mutable std::mutex mutex_;
  const std::size_t limit_;
  std::size_t out_ = 0;
  FdSignal room_;
};

// Bytes taken from an allowance, given back when the charge goes (once the output was shown,
// or could no longer be): a queued event carries its charge, so no path can lose it.
class OutputCharge {
 public:
  OutputCharge() = default;
  OutputCharge(std::shared_ptr<OutputAllowance> allowance, std::size_t bytes)
      : allowance_(std::move(allowance)), bytes_(bytes) {
    if (allowance_) allowance_->take(bytes_);
  }
  OutputCharge(OutputCharge&& other) noexcept
      : allowance_(std::move(other.allowance_)), bytes_(std::exchange(other.bytes_, 0)) {}
  OutputCharge& operator=(OutputCharge&& other) noexcept {
    if (this != &other) {
      release();
      allowance_ = std::move(other.allowance_);
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  ~OutputCharge() { release(); }

  void release() {
    if (allowance_) allowance_->give_back(bytes_);
    allowance_.reset();
    bytes_ = 0;
  }

 private:
  std::shared_ptr<OutputAllowance> allowance_;
  std::size_t bytes_ = 0;
};

}  // namespace halvion
