// One SSH connection with its session channel, from the TCP connect to the running shell.
// libssh runs non-blocking: every step that would wait suspends the connect's task on the
// socket (descriptor_waiter.h), so no worker thread of the runtime is held by a slow server.
// The TCP connect and the SSH steps after it each have a time limit (connect_time_limits.h).
// The connection is used by one task at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <asio/any_io_executor.hpp>
#include <libssh/callbacks.h>

#include "base/async_runtime.h"
#include "base/result.h"
#include "base/secret_string.h"
#include "terminal/connect_time_limits.h"
#include "terminal/descriptor_waiter.h"
#include "terminal/libssh_handles.h"
#include "terminal/ssh_client_config.h"
#include "terminal/ssh_host_key_verifier.h"
#include "terminal/terminal_size.h"

namespace halvion {

inline constexpr char kSshTerminalType[] = "xterm-256color";
// The PTY's size when the page sent none.
inline constexpr std::uint32_t kSshTerminalColumns = 120;
inline constexpr std::uint32_t kSshTerminalRows = 40;

// One message the remote side sent on the channel: data and extended data (the error stream)
// alike, its end of data, or its close.
struct SshChannelMessage {
  enum class Kind { data, eof, close };
  Kind kind = Kind::data;
  std::string bytes;  // data: one SSH message's

  bool operator==(const SshChannelMessage&) const = default;
};

// What the remote side sent on the channel, one entry per SSH message, in arrival order; libssh's
// channel callbacks fill it from the moment the channel exists, so nothing sent while the
// shell starts is lost.
struct SshChannelInbox {
  std::deque<SshChannelMessage> messages;
  // libssh keeps a pointer to these for as long as the channel lives.
  ssh_channel_callbacks_struct callbacks{};
};

// A connected, logged-in session and its channel with a PTY and a shell requested. The
// channel goes before the session; the session says goodbye to the server when it goes.
class SshConnection {
 public:
  SshConnection(SshSessionHandle session, SshChannelHandle channel,
                std::unique_ptr<SshChannelInbox> inbox, std::unique_ptr<DescriptorWaiter> waiter);
  SshConnection(SshConnection&&) noexcept = default;
  SshConnection& operator=(SshConnection&&) noexcept = default;
  ~SshConnection();

  ssh_session session() const { return session_.get(); }
  ssh_channel channel() const { return channel_.get(); }
  SshChannelInbox& inbox() { return *inbox_; }
  DescriptorWaiter& waiter() { return *waiter_; }
  // The socket libssh reads and writes.
  int socket_fd() const;

 private:
  SshSessionHandle session_;
  SshChannelHandle channel_;
  std::unique_ptr<SshChannelInbox> inbox_;
  std::unique_ptr<DescriptorWaiter> waiter_;
};

struct SshConnectRequest {
  std::string host;
  std::uint16_t port = 0;
  std::string username;
  SecretString password;
  std::optional<SshHostKeyFingerprint> expected_fingerprint;
  SshClientConfig config;
  TerminalSize terminal{kSshTerminalColumns, kSshTerminalRows};  // the PTY's size
  ConnectTimeLimits limits = kConnectTimeLimits;
};

// TCP connect (each resolved address in turn), handshake, host-key check, password login,
// session channel, PTY and shell, with the connect's texts: "SSH connect error: {e}", the
// refused-key texts of ssh_host_key_verifier.h, "SSH authentication error: {e}", "SSH username
// or password rejected.", "SSH channel open error: {e}", "SSH PTY request error: {e}", "SSH
// shell request error: {e}". A server that refuses the PTY or the shell does not fail it. The
// password is wiped once it was sent. A step cut off by its limit fails with its own prefix
// and "TCP connect timed out after {n} s", "SSH authentication timed out after {n} s" (the
// login) or "SSH handshake timed out after {n} s" (the steps before and after it).
Task<Result<SshConnection>> ssh_connection_open(asio::any_io_executor executor,
                                                SshConnectRequest request);

// Waits until the socket is readable: what a libssh step of the connect that answered "again"
// waits for (its messages are small, so its output never waits for room).
Task<void> wait_for_ssh_socket(DescriptorWaiter& waiter, int socket_fd);

}  // namespace halvion
