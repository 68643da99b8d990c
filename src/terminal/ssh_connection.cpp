#include "terminal/ssh_connection.h"

#include <libssh/callbacks.h>
#include <unistd.h>

#include <asio/ip/tcp.hpp>

#include <chrono>
#include <optional>
#include <utility>

#include "terminal/ssh_client_options.h"
#include "terminal/ssh_server_fingerprint.h"
#include "terminal/tcp_connect.h"
#include "terminal/waiter_deadline.h"

namespace halvion {
namespace {

// libssh calls these from inside its own calls: nothing may be thrown through it. Memory that
// runs out drops the message (the data callback then takes nothing, so libssh keeps it).
int on_channel_data(ssh_session, ssh_channel, void* data, uint32_t len, int /*is_stderr*/,
                    void* userdata) noexcept {
  try {
    static_cast<SshChannelInbox*>(userdata)->messages.push_back(
        {SshChannelMessage::Kind::data, std::string(static_cast<const char*>(data), len)});
    return static_cast<int>(len);
  } catch (...) {
    return 0;
  }
}

void queue_marker(void* userdata, SshChannelMessage::Kind kind) noexcept {
  try {
    static_cast<SshChannelInbox*>(userdata)->messages.push_back({kind, {}});
  } catch (...) {
  }
}

void on_channel_eof(ssh_session, ssh_channel, void* userdata) noexcept {
  queue_marker(userdata, SshChannelMessage::Kind::eof);
}

void on_channel_close(ssh_session, ssh_channel, void* userdata) noexcept {
  queue_marker(userdata, SshChannelMessage::Kind::close);
}

void attach_inbox(ssh_channel channel, SshChannelInbox& inbox) {
  ssh_channel_callbacks_struct& callbacks = inbox.callbacks;
  callbacks = ssh_channel_callbacks_struct{};
  ssh_callbacks_init(&callbacks);
  callbacks.userdata = &inbox;
  callbacks.channel_data_function = on_channel_data;
  callbacks.channel_eof_function = on_channel_eof;
  callbacks.channel_close_function = on_channel_close;
  ssh_set_channel_callbacks(channel, &callbacks);
}

Error prefixed(std::string_view prefix, ssh_session session) {
  return make_error(std::string(prefix) + ssh_error_text(session));
}

// Connects a TCP socket to host:port within the limit; its descriptor.
Task<Result<int>> connect_tcp(asio::any_io_executor executor, const std::string& host,
                              std::uint16_t port, std::chrono::seconds limit) {
  Result<asio::ip::tcp::socket> connected =
      co_await connect_tcp_within(executor, host, port, limit);
  if (!connected.ok()) co_return make_error("SSH connect error: " + connected.error());
  asio::ip::tcp::socket socket = std::move(connected).value();
  asio::error_code ignored;
  socket.set_option(asio::ip::tcp::no_delay(true), ignored);
  co_return socket.release();
}

// Calls `step` until it answers something other than `again`, waiting for the socket in
// between; none once the step's deadline has passed.
template <typename Step>
Task<std::optional<int>> run_ssh_step(const Step& step, int again, DescriptorWaiter& waiter,
                                      int socket_fd, const WaiterDeadline& deadline) {
  int rc = again;
  while ((rc = step()) == again) {
    if (deadline.passed()) co_return std::nullopt;
    co_await wait_for_ssh_socket(waiter, socket_fd);
  }
  co_return rc;
}

Error timed_out(std::string_view prefix, std::string_view step, const WaiterDeadline& deadline) {
  return make_error(std::string(prefix) + timed_out_text(step, deadline.limit()));
}

constexpr char kHandshakeStep[] = "SSH handshake";
constexpr char kLoginStep[] = "SSH authentication";

// True when the request failed only because the server said no: the session and the channel
// are still up. libssh always asks for a reply to the PTY and shell requests; the connect
// does not depend on the answer.
bool refused_by_server(ssh_session session, ssh_channel channel) {
  return ssh_is_connected(session) && ssh_channel_is_open(channel);
}

}  // namespace

SshConnection::SshConnection(SshSessionHandle session, SshChannelHandle channel,
                             std::unique_ptr<SshChannelInbox> inbox,
                             std::unique_ptr<DescriptorWaiter> waiter)
    : session_(std::move(session)), channel_(std::move(channel)), inbox_(std::move(inbox)),
      waiter_(std::move(waiter)) {}

SshConnection::~SshConnection() {
  channel_.reset();
  if (!session_) return;
  // libssh says goodbye to the server but leaves a socket it was handed open (ssh_free alone
  // would close it, without the goodbye): the server would keep the session for as long as
  // the program runs. A socket libssh already closed after a failure reads as -1 here.
  const int fd = ssh_get_fd(session_.get());
  ssh_disconnect(session_.get());
  if (fd >= 0) ::close(fd);
}

int SshConnection::socket_fd() const { return ssh_get_fd(session_.get()); }

Task<void> wait_for_ssh_socket(DescriptorWaiter& waiter, int socket_fd) {
  waiter.watch(socket_fd);
  co_await waiter.wait();
}

Task<Result<SshConnection>> ssh_connection_open(asio::any_io_executor executor,
                                                SshConnectRequest request) {
  SshSessionHandle session(ssh_new());
  if (!session) {
    request.password.wipe();
    co_return make_error("SSH connect error: libssh could not make a session");
  }
  ssh_session s = session.get();
  if (Status applied = apply_ssh_client_config(s, request.config); !applied.ok()) {
    request.password.wipe();
    co_return make_error("SSH connect error: " + applied.error());
  }
  Result<int> socket_fd =
      co_await connect_tcp(executor, request.host, request.port, request.limits.tcp_connect);
  if (!socket_fd.ok()) {
    request.password.wipe();
    co_return std::move(socket_fd).take_error();
  }
  // libssh owns the descriptor from here on and closes it with the session.
  int fd = *socket_fd;
  ssh_options_set(s, SSH_OPTIONS_FD, &fd);
  ssh_set_blocking(s, 0);
  auto waiter = std::make_unique<DescriptorWaiter>(executor);
  // The key exchange's span, then the login's own, then one for the channel, the PTY and the
  // shell; the last is gone before the waiter is handed on.
  std::optional<WaiterDeadline> deadline(std::in_place, *waiter, request.limits.ssh_handshake);

  const auto handshake = [s] { return ssh_connect(s); };
  std::optional<int> rc = co_await run_ssh_step(handshake, SSH_AGAIN, *waiter, fd, *deadline);
  if (!rc) {
    request.password.wipe();
    co_return timed_out("SSH connect error: ", kHandshakeStep, *deadline);
  }
  if (*rc != SSH_OK) {
    request.password.wipe();
    co_return prefixed("SSH connect error: ", s);
  }

  auto observed = std::make_shared<ObservedFingerprintCell>();
  SshHostKeyVerifier verifier(request.expected_fingerprint, observed);
  Result<SshHostKeyFingerprint> presented = ssh_server_fingerprint(s);
  if (!presented.ok() || !verifier.check_host_key(*presented)) {
    request.password.wipe();
    co_return make_error(
        refused_host_key_text(request.host, request.port, verifier.expected(), *observed));
  }

  deadline.emplace(*waiter, request.limits.ssh_authentication);
  const auto login = [s, &request] {
    return ssh_userauth_password(s, request.username.c_str(), request.password.data());
  };
  rc = co_await run_ssh_step(login, SSH_AUTH_AGAIN, *waiter, fd, *deadline);
  request.password.wipe();
  if (!rc) co_return timed_out("SSH authentication error: ", kLoginStep, *deadline);
  if (*rc == SSH_AUTH_ERROR) co_return prefixed("SSH authentication error: ", s);
  if (*rc != SSH_AUTH_SUCCESS) co_return make_error("SSH username or password rejected.");
  deadline.emplace(*waiter, request.limits.ssh_handshake);

  SshChannelHandle channel(ssh_channel_new(s));
  if (!channel) co_return prefixed("SSH channel open error: ", s);
  ssh_channel c = channel.get();
  const auto open_channel = [c] { return ssh_channel_open_session(c); };
  rc = co_await run_ssh_step(open_channel, SSH_AGAIN, *waiter, fd, *deadline);
  if (!rc) co_return timed_out("SSH channel open error: ", kHandshakeStep, *deadline);
  if (*rc != SSH_OK) co_return prefixed("SSH channel open error: ", s);
  auto inbox = std::make_unique<SshChannelInbox>();
  attach_inbox(c, *inbox);

  const TerminalSize terminal = request.terminal;
  const auto request_pty = [c, terminal] {
    return ssh_channel_request_pty_size(c, kSshTerminalType, static_cast<int>(terminal.columns),
                                        static_cast<int>(terminal.rows));
  };
  rc = co_await run_ssh_step(request_pty, SSH_AGAIN, *waiter, fd, *deadline);
  if (!rc) co_return timed_out("SSH PTY request error: ", kHandshakeStep, *deadline);
  if (*rc != SSH_OK && !refused_by_server(s, c)) co_return prefixed("SSH PTY request error: ", s);
  const auto request_shell = [c] { return ssh_channel_request_shell(c); };
  rc = co_await run_ssh_step(request_shell, SSH_AGAIN, *waiter, fd, *deadline);
  if (!rc) co_return timed_out("SSH shell request error: ", kHandshakeStep, *deadline);
  if (*rc != SSH_OK && !refused_by_server(s, c)) {
    co_return prefixed("SSH shell request error: ", s);
  }
  deadline.reset();

  co_return SshConnection(std::move(session), std::move(channel), std::move(inbox),
                          std::move(waiter));
}

}  // namespace halvion
