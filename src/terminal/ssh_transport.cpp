#include "terminal/ssh_transport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "terminal/socket_send_queue.h"

namespace halvion {

namespace {

bool server_is_openssh(ssh_session session) {
  const char* banner = ssh_get_serverbanner(session);
  return banner != nullptr && std::strstr(banner, "OpenSSH") != nullptr;
}

}  // namespace

SshTransport::SshTransport(SshConnection connection)
    : connection_(std::move(connection)), event_(ssh_event_new()),
      limit_in_flight_(server_is_openssh(connection_.session())) {
  if (!event_ || ssh_event_add_session(event_.get(), connection_.session()) != SSH_OK) {
    throw std::bad_alloc();
  }
  ssh_set_counters(connection_.session(), &socket_counter_, nullptr);
}

SshTransport::~SshTransport() {
  ssh_set_counters(connection_.session(), nullptr, nullptr);
  ssh_event_remove_session(event_.get(), connection_.session());
}

std::string SshTransport::library_error() const {
  return ssh_error_text(connection_.session());
}

std::optional<TransportInput> SshTransport::read() {
  auto& messages = connection_.inbox().messages;
  bool failed = false;
  // Handles what the socket holds now, without waiting: the channel callbacks queue each data
  // message, end of data and close as it is read. A message larger than one read takes
  // several.
  while (messages.empty() && input_may_wait_ && !failed) {
    const std::uint64_t before = socket_counter_.in_bytes;
    failed = ssh_event_dopoll(event_.get(), 0) == SSH_ERROR;
    if (socket_counter_.in_bytes - before < kLibsshReadChunk) input_may_wait_ = false;
  }
  if (messages.empty()) {
    const bool gone = failed || !ssh_is_connected(connection_.session()) ||
                      ssh_channel_is_closed(connection_.channel());
    if (gone) return TransportInput::ended(kSshSessionChannelEnded);
    return std::nullopt;
  }
  SshChannelMessage message = std::move(messages.front());
  messages.pop_front();
  switch (message.kind) {
    case SshChannelMessage::Kind::data:
      break;
    case SshChannelMessage::Kind::eof:
      return TransportInput::ended(kSshEofReceived);
    case SshChannelMessage::Kind::close:
      return TransportInput::ended(kSshDisconnected);
  }
  TransportInput data;
  data.bytes = std::move(message.bytes);
  return data;
}

std::size_t SshTransport::room_in_flight(std::size_t bytes) {
  if (!limit_in_flight_) return bytes;
  const std::uint32_t window = ssh_channel_window_size(connection_.channel());
  widest_window_ = std::max(widest_window_, window);
  const std::uint32_t in_flight = widest_window_ - window;
  if (in_flight >= kOpenSshDataInFlight) return 0;
  return std::min<std::size_t>(bytes, kOpenSshDataInFlight - in_flight);
}

Result<std::size_t> SshTransport::write_some(std::string_view bytes) {
  const std::size_t asked = bytes.size();
  bytes = bytes.substr(0, room_in_flight(bytes.size()));
  const std::int64_t window_before = ssh_channel_window_size(connection_.channel());
  std::size_t written = 0;
  if (!bytes.empty()) {
    const int sent = ssh_channel_write(connection_.channel(), bytes.data(),
                                       static_cast<std::uint32_t>(bytes.size()));
    if (sent == SSH_ERROR) return make_error("SSH write error: " + library_error());
    written = static_cast<std::size_t>(sent);
    taken_ += written;
  }
  // Counted from the window before the write, so that an adjustment the write itself read
  // counts as growth.
  window_left_by_held_write_.reset();
  if (written < asked) {
    window_left_by_held_write_ = window_before - static_cast<std::int64_t>(written);
  }
  return written;
}

bool SshTransport::held_write_may_go_on() const {
  // Only growth counts: a write that sent nothing for another reason (libssh holds writes
  // during a key re-exchange) waits for the socket as before.
  return window_left_by_held_write_ &&
         std::int64_t{ssh_channel_window_size(connection_.channel())} >
             *window_left_by_held_write_;
}

Status SshTransport::resize(std::uint32_t cols, std::uint32_t rows) {
  // The sizes travel as they came: libssh takes ints and writes their bits as uint32.
  if (ssh_channel_change_pty_size(connection_.channel(), static_cast<int>(cols),
                                  static_cast<int>(rows)) != SSH_OK) {
    return make_error("SSH PTY resize error: " + library_error());
  }
  return {};
}

std::vector<std::string> SshTransport::hang_up() {
  std::vector<std::string> failures;
  if (ssh_channel_send_eof(connection_.channel()) != SSH_OK) {
    failures.push_back("SSH EOF error: " + library_error());
  }
  if (ssh_channel_close(connection_.channel()) == SSH_ERROR) {
    failures.push_back("SSH channel close error: " + library_error());
  }
  return failures;
}

bool SshTransport::flushed() {
  if (ssh_blocking_flush(connection_.session(), 0) == SSH_AGAIN) return false;
  return unacknowledged_bytes(connection_.socket_fd()) == 0;
}

void SshTransport::abandon() { reset_at_close(connection_.socket_fd()); }

// A write waits for the remote's window, which comes in what the socket brings: `output`
// asks for nothing of its own.
Task<void> SshTransport::wait(bool input, bool /*output*/, std::vector<int> others) {
  DescriptorWaiter& waiter = connection_.waiter();
  waiter.replace(watched_others_, std::move(others));
  // Sends what libssh still holds, as far as the socket takes it; that may also read
  // messages, which are then there at once.
  const bool output_waits = ssh_blocking_flush(connection_.session(), 0) == SSH_AGAIN;
  // libssh flushes after every channel write, and a flush reads the socket too: the window
  // adjustment a held write waits for may have been handled already, here or in that write.
  // Nothing else may come from a remote that does not echo, so the write goes on now.
  if (held_write_may_go_on()) co_return;
  const int fd = connection_.socket_fd();
  // A connection libssh gave up has no socket left to wait on; read() tells the end.
  const bool gone = fd < 0 || !ssh_is_connected(connection_.session());
  if (input) {
    if (!connection_.inbox().messages.empty() || gone) co_return;
    waiter.watch(fd, output_waits);
  } else if (!gone && output_waits) {
    waiter.watch_for_writing(fd);
  } else if (!gone) {
    waiter.forget(fd);
  }
  co_await waiter.wait();
  input_may_wait_ = true;
}

}  // namespace halvion
