// One terminal session, SSH or Telnet, as the registry holds it: the mailbox between the page's
// session commands and the session's one task, in the shape of asio's chat server (a session's
// deliver() queues a message and wakes its one writer). The task owns the connection; the
// commands reach it only through submit(), and only the task touches the connection.
//
//   session->submit(TerminalWrite{"ls\r"}, done);   // any thread, never waits
//
// - Commands reach the task in the order submit() was called. Each is answered once it is
//   queued ("null": queued, not delivered). While kTerminalCommandCapacity commands wait, a
//   write or a resize is held and answered when it gets its place: a full queue makes the page
//   wait, and a slow device holds back only its own session.
// - A disconnect goes past a full queue at once and stops the session: the session is then
//   disconnecting, the commands still held are answered "SSH channel ended.", and later ones
//   "SSH session is not connected.". The writes queued before it still go out whole and in
//   order while the device takes them; a device that takes nothing for kStoppedWriteStall has
//   its connection closed at the write it stalls in, so that no byte of a later write follows
//   a write cut short. Whatever the device takes, the connection ends kDisconnectLimit after
//   the disconnect was asked at the latest: the write under way then is the last of anything
//   to go out.
// - Once the task has ended (close()), every command still held and every later submit is
//   answered "SSH channel ended." (a disconnect: "SSH disconnect channel error: channel closed").
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "base/fd_signal.h"
#include "base/result.h"

namespace halvion {

struct TerminalWrite {
  std::string data;
};
struct TerminalResize {
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
};
struct TerminalDisconnect {};
using TerminalCommand = std::variant<TerminalWrite, TerminalResize, TerminalDisconnect>;

inline constexpr std::size_t kTerminalCommandCapacity = 100;

// Once a disconnect has stopped a session, how long a write waits for a device that takes
// nothing more before the task closes the connection at that write.
inline constexpr std::chrono::milliseconds kStoppedWriteStall{2000};
// How long after a disconnect was asked its connection ends at the latest.
inline constexpr std::chrono::milliseconds kDisconnectLimit{5000};

inline constexpr char kSshSessionNotConnected[] = "SSH session is not connected.";
inline constexpr char kSshChannelEnded[] = "SSH channel ended.";
inline constexpr char kSshDisconnectChannelClosed[] =
    "SSH disconnect channel error: channel closed";

class TerminalSession {
 public:
  using Completion = std::function<void(Status)>;

  explicit TerminalSession(std::size_t capacity = kTerminalCommandCapacity);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Queues a write or a resize (or holds it while the queue is full) and answers through `done`,
  // at once or when it gets its place. Any thread; never waits; `done` runs without the lock.
  void submit(TerminalCommand command, Completion done);
  // Queues the disconnect past the bound and stops the session; nothing again for a session
  // already disconnecting; the closed text once it ended.
  Status submit_disconnect();

  // ---- The task's side ----

  // The next command, in the order submitted; none when nothing is queued.
  std::optional<TerminalCommand> take();
  bool stop_requested() const;
  // When the disconnect that stopped the session was asked (only once it was).
  std::chrono::steady_clock::time_point stopped_at() const;
  // Reads as ready while a command is queued.
  int ready_fd() const { return ready_.fd(); }
  // Reads as ready once a disconnect stopped the session.
  int stop_fd() const { return stop_.fd(); }

  // The task has ended: what is held or queued is answered or dropped, later submits refused.
  void close();

 private:
  struct Held {
    TerminalCommand command;
    Completion done;
  };

  // Under the lock: moves held commands into the room the queue has; their answers go out with
  // `answered` after the lock.
  void admit_held(std::deque<Held>& answered);
  void queue(TerminalCommand command);

  mutable std::mutex mutex_;
  const std::size_t capacity_;
  std::deque<TerminalCommand> queued_;
  std::deque<Held> held_;  // waiting for room, in the order submitted
  bool closed_ = false;
  FdSignal ready_;
  FdSignal stop_;  // raised: the session is disconnecting
  std::chrono::steady_clock::time_point stopped_at_;
};

}  // namespace halvion
