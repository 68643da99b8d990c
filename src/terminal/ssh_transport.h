// An SSH session's connection as its task uses it (session_transport.h): libssh non-blocking,
// its packets handled when the socket has something, each SSH data message kept on its own, the
// error stream merged in.
//
// An OpenSSH server answers each write to a terminal that has echo off (a password prompt, a
// script's `stty -echo`) with an ignore message as long as that write, and it writes all it
// holds at once: data it holds past the largest packet libssh reads (256 KiB) would come back
// as a packet libssh refuses, and the session would end. So with an OpenSSH server no more
// than kOpenSshDataInFlight bytes are sent ahead of its window adjustments. OpenSSH adjusts
// once three of its 32 KiB packets are used up, well below that, so the data still flows.
//
// libssh reads the socket only inside a poll of its own, a system call each time even when
// nothing came. So the transport asks it to read only while input may be there: after a wake,
// and for as long as each read fills libssh's whole read buffer (the socket may hold more).
// A shorter read emptied the socket; until the next wake there is nothing to read. Data that
// arrives meanwhile keeps the socket ready in the waiter's set, so the next wait returns at once.
#pragma once

#include <cstdint>
#include <optional>

#include "terminal/libssh_handles.h"
#include "terminal/session_transport.h"
#include "terminal/ssh_connection.h"

namespace halvion {

inline constexpr std::uint32_t kOpenSshDataInFlight = 128 * 1024;
// How much libssh reads from the socket at a time (its internal buffer size).
inline constexpr std::uint64_t kLibsshReadChunk = 4096;

inline constexpr char kSshDisconnected[] = "SSH disconnected";
inline constexpr char kSshEofReceived[] = "SSH EOF received";
// Without the full stop of the registry's "SSH channel ended.": the page reads both by words.
inline constexpr char kSshSessionChannelEnded[] = "SSH channel ended";

class SshTransport final : public SessionTransport {
 public:
  // Throws std::bad_alloc when libssh cannot make its event context.
  explicit SshTransport(SshConnection connection);
  // Gives the session back to its own poll context, without the counter, before they go.
  ~SshTransport() override;
  SshTransport(const SshTransport&) = delete;
  SshTransport& operator=(const SshTransport&) = delete;

  const char* name() const override { return "SSH"; }
  std::optional<TransportInput> read() override;
  Result<std::size_t> write_some(std::string_view bytes) override;
  Task<void> wait(bool input, bool output, std::vector<int> others) override;
  Status resize(std::uint32_t cols, std::uint32_t rows) override;
  std::vector<std::string> hang_up() override;
  // What the remote's window let through: the window is the remote's own word on what it took.
  std::uint64_t delivered() override { return taken_; }
  bool flushed() override;
  void abandon() override;

 private:
  std::string library_error() const;

  // How much of `bytes` may go now under the in-flight limit.
  std::size_t room_in_flight(std::size_t bytes);
  // Whether the last write sent less than it was given and the remote's window grew since.
  bool held_write_may_go_on() const;

  SshConnection connection_;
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
  std::uint64_t taken_ = 0;  // every byte the channel took
};

}  // namespace halvion
