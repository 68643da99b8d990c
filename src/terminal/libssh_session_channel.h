// The session channel of an SshConnection as the session task uses it: libssh non-blocking,
// its packets handled when the socket has something, each SSH data message kept on its own.
//
// An OpenSSH server answers each write to a terminal that has echo off (a password prompt, a
// script's `stty -echo`) with an ignore message as long as that write, and it writes all it
// holds at once: data it holds past the largest packet libssh reads (256 KiB) would come back
// as a packet libssh refuses, and the session would end. So with an OpenSSH server no more
// than kOpenSshDataInFlight bytes are sent ahead of its window adjustments. OpenSSH adjusts
// once three of its 32 KiB packets are used up, well below that, so the data still flows.
//
// libssh reads the socket only inside a poll of its own, a system call each time even when
// nothing came. So the channel asks it to read only while input may be there: after a wake,
// and for as long as each read fills libssh's whole read buffer (the socket may hold more).
// A shorter read emptied the socket; until the next wake there is nothing to read. Data that
// arrives meanwhile keeps the socket ready in the waiter's set, so the next wait returns at once.
//
// A keystroke for an idle session is written by the thread that submits it (write_during_wait),
// while the task is suspended in its wait: the session is never used by two threads at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "base/fd_signal.h"
#include "terminal/libssh_handles.h"
#include "terminal/ssh_connection.h"
#include "terminal/ssh_session_channel.h"

namespace halvion {

inline constexpr std::uint32_t kOpenSshDataInFlight = 128 * 1024;
// How much libssh reads from the socket at a time (its internal buffer size).
inline constexpr std::uint64_t kLibsshReadChunk = 4096;

class LibsshSessionChannel final : public SshSessionChannel {
 public:
  // Throws std::bad_alloc when libssh cannot make its event context.
  explicit LibsshSessionChannel(SshConnection& connection);
  // Gives the session back to its own poll context, without the counter, before they go.
  ~LibsshSessionChannel() override;
  LibsshSessionChannel(const LibsshSessionChannel&) = delete;
  LibsshSessionChannel& operator=(const LibsshSessionChannel&) = delete;

  std::optional<SshChannelMessage> take_message() override;
  Result<std::size_t> write_some(std::string_view bytes) override;
  Status change_size(std::uint32_t cols, std::uint32_t rows) override;
  Status send_eof() override;
  Status close() override;
  Task<void> wait(bool remote, std::vector<int> others) override;
  std::optional<std::size_t> write_during_wait(std::string_view bytes) override;

 private:
  Error library_error() const;

  // How much of `bytes` may go now under the in-flight limit.
  std::size_t room_in_flight(std::size_t bytes);
  // Whether the last write sent less than it was given and the remote's window grew since.
  bool held_write_may_go_on() const;

  SshConnection& connection_;
  SshEventHandle event_;
  std::vector<int> watched_others_;
  // Bytes libssh read from the socket, which tells a read that emptied it.
  ssh_counter_struct socket_counter_{};
  // True until a read finds the socket empty; set again by every wake.
  bool input_may_wait_ = true;
  const bool limit_in_flight_;
  // The largest window the server gave: what it has not adjusted yet is this less the window.
  std::uint32_t widest_window_ = 0;
  // Set while the caller waits to send the rest of its last write_some: the window as that
  // write left it before any adjustment, also one libssh read inside the write.
  std::optional<std::int64_t> window_left_by_held_write_;
  // A write from another thread uses libssh only while the task is suspended in its waiter
  // (lent_); the task takes the session back under the same lock when the wait ends.
  std::mutex lend_mutex_;
  bool lent_ = false;
  // Watched in every wait: raised by such a write when it left the task something to do.
  FdSignal look_again_;
};

}  // namespace halvion
