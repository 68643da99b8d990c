// A raised-or-lowered flag that a file descriptor shows: the descriptor reads as ready while
// the flag is raised. A task that waits on a socket as well (poll(), an asio descriptor) can
// wait on the flag in the same call.
#pragma once

namespace halvion {

class FdSignal {
 public:
  // Throws std::system_error when the system gives no descriptor.
  FdSignal();
  ~FdSignal();
  FdSignal(const FdSignal&) = delete;
  FdSignal& operator=(const FdSignal&) = delete;

  // Readable while raised. Owned by the signal: waiters must not close it.
  int fd() const { return fd_; }

  // Neither call is synchronised: the owner serialises them (under its own lock).
  void raise();
  void lower();
  bool raised() const { return raised_; }

 private:
  int fd_;
  bool raised_ = false;
};

}  // namespace halvion
