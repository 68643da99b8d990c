#include "terminal/ssh_connection.h"

#include <libssh/callbacks.h>

#include <asio/connect.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_awaitable.hpp>

#include <utility>

#include "terminal/resolver_host.h"
#include "terminal/ssh_client_options.h"
#include "terminal/ssh_server_fingerprint.h"

namespace halvion {
namespace {

constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);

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

// Connects a TCP socket to host:port, trying each resolved address in turn; its descriptor.
Task<Result<int>> connect_tcp(asio::any_io_executor executor, const std::string& host,
                              std::uint16_t port) {
  asio::ip::tcp::resolver resolver(executor);
  const std::string service = std::to_string(port);
  const std::string name = resolver_host(host);
  auto resolved = co_await resolver.async_resolve(name, service, kAsTuple);
  const asio::error_code resolve_error = std::get<0>(resolved);
  if (resolve_error) co_return make_error("SSH connect error: " + resolve_error.message());
  asio::ip::tcp::socket socket(executor);
  auto connected = co_await asio::async_connect(socket, std::get<1>(resolved), kAsTuple);
  const asio::error_code connect_error = std::get<0>(connected);
  if (connect_error) co_return make_error("SSH connect error: " + connect_error.message());
  asio::error_code ignored;
  socket.set_option(asio::ip::tcp::no_delay(true), ignored);
  co_return socket.release();
}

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
  if (session_) ssh_disconnect(session_.get());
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
  Result<int> socket_fd = co_await connect_tcp(executor, request.host, request.port);
  if (!socket_fd.ok()) {
    request.password.wipe();
    co_return std::move(socket_fd).take_error();
  }
  // libssh owns the descriptor from here on and closes it with the session.
  int fd = *socket_fd;
  ssh_options_set(s, SSH_OPTIONS_FD, &fd);
  ssh_set_blocking(s, 0);
  auto waiter = std::make_unique<DescriptorWaiter>(executor);

  int rc = SSH_AGAIN;
  while ((rc = ssh_connect(s)) == SSH_AGAIN) co_await wait_for_ssh_socket(*waiter, fd);
  if (rc != SSH_OK) {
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

  while ((rc = ssh_userauth_password(s, request.username.c_str(), request.password.data())) ==
         SSH_AUTH_AGAIN) {
    co_await wait_for_ssh_socket(*waiter, fd);
  }
  request.password.wipe();
  if (rc == SSH_AUTH_ERROR) co_return prefixed("SSH authentication error: ", s);
  if (rc != SSH_AUTH_SUCCESS) co_return make_error("SSH username or password rejected.");

  SshChannelHandle channel(ssh_channel_new(s));
  if (!channel) co_return prefixed("SSH channel open error: ", s);
  ssh_channel c = channel.get();
  while ((rc = ssh_channel_open_session(c)) == SSH_AGAIN) {
    co_await wait_for_ssh_socket(*waiter, fd);
  }
  if (rc != SSH_OK) co_return prefixed("SSH channel open error: ", s);
  auto inbox = std::make_unique<SshChannelInbox>();
  attach_inbox(c, *inbox);

  while ((rc = ssh_channel_request_pty_size(c, kSshTerminalType, kSshTerminalColumns,
                                            kSshTerminalRows)) == SSH_AGAIN) {
    co_await wait_for_ssh_socket(*waiter, fd);
  }
  if (rc != SSH_OK && !refused_by_server(s, c)) co_return prefixed("SSH PTY request error: ", s);
  while ((rc = ssh_channel_request_shell(c)) == SSH_AGAIN) {
    co_await wait_for_ssh_socket(*waiter, fd);
  }
  if (rc != SSH_OK && !refused_by_server(s, c)) co_return prefixed("SSH shell request error: ", s);

  co_return SshConnection(std::move(session), std::move(channel), std::move(inbox),
                          std::move(waiter));
}

}  // namespace halvion
