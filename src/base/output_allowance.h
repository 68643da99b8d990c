// Back-pressure for a terminal session's output on its way to the screen. The session's task
// takes from its allowance what it emits; whoever shows the output gives it back once shown.
// While the allowance is used up the task reads nothing more from its connection, so the
// network (TCP, the SSH window) slows the device instead of memory growing without end.
//
//   auto allowance = std::make_shared<OutputAllowance>(kSizing);
//   if (allowance->has_room()) { read; sink.emit_output(name, json, OutputCharge(allowance, n)); }
//   else wait until allowance->room_fd() reads as ready (beside the commands' descriptor).
//
// Whatever waits in the allowance is shown before anything the user does next (a Ctrl-C's
// prompt, a disconnect): so it holds what the screen draws in a short while, measured as the
// screen draws, instead of a fixed amount that a slow or busy screen takes seconds to draw.
//
// Safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

#include "base/fd_signal.h"

namespace halvion {

// How an allowance sizes itself: the bytes the screen gave back over the last `ahead`, while
// the allowance held the output back (the screen, not the device, set the pace), between
// `least` and `most`; `first` until such a stretch was measured.
struct OutputAllowanceSizing {
  std::size_t least = 0;
  std::size_t most = 0;
  std::size_t first = 0;
  std::chrono::steady_clock::duration ahead{};
};

class OutputAllowance {
 public:
  using Clock = std::chrono::steady_clock;

  explicit OutputAllowance(const OutputAllowanceSizing& sizing);
  // A fixed allowance: room while less than `limit` bytes are out.
  explicit OutputAllowance(std::size_t limit)
      : OutputAllowance(OutputAllowanceSizing{limit, limit, limit, std::chrono::seconds(1)}) {}
  OutputAllowance(const OutputAllowance&) = delete;
  OutputAllowance& operator=(const OutputAllowance&) = delete;

  // One take may go past the limit.
  void take(std::size_t bytes) { take(bytes, Clock::now()); }
  void give_back(std::size_t bytes) { give_back(bytes, Clock::now()); }
  // The same at a given moment (tests replay a screen's pace with these).
  void take(std::size_t bytes, Clock::time_point now);
  void give_back(std::size_t bytes, Clock::time_point now);

  bool has_room() const;
  std::size_t out() const;
  std::size_t limit() const;
  // Reads as ready while there is room.
  int room_fd() const { return room_.fd(); }

 private:
  void measure(Clock::time_point now);
  void show_room();

  mutable std::mutex mutex_;
  const OutputAllowanceSizing sizing_;
  std::size_t limit_;
  std::size_t out_ = 0;
  // The stretch being measured: its time with output out (`busy_` until `busy_since_`, and
  // since then while out_ > 0), what came back in it, and whether the allowance was used up.
  Clock::duration busy_{};
  Clock::time_point busy_since_{};
  std::size_t given_back_ = 0;
  bool held_back_ = false;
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
