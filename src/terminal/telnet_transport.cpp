/*
 * Carries a Telnet session's bytes over a non-blocking TCP socket, splitting what it reads into
 * screen data and negotiation replies. A read or write that would block returns nothing or zero,
 * and the caller awaits wait() before trying again. A window-size message the socket did not take
 * whole stays in unsent_, to go out ahead of the next write's bytes or be handed back with the
 * next read's replies. taken_ counts the bytes the socket accepted, from which delivered() derives
 * progress.
 */
#include "terminal/telnet_transport.h"

#include <string_view>
#include <utility>

#include "terminal/socket_send_queue.h"

namespace halvion {
namespace {

using asio::ip::tcp;

bool would_block(const asio::error_code& error) {
  return error == asio::error::would_block || error == asio::error::try_again;
}

}  // namespace

TelnetTransport::TelnetTransport(tcp::socket socket, std::optional<TerminalSize> window)
    : socket_(std::move(socket)), waiter_(socket_.get_executor()) {
  filter_.window = window;
  asio::error_code ignored;
  // Reads and writes are tried at once and waited for only when they would block.
  socket_.non_blocking(true, ignored);
}

TelnetTransport::~TelnetTransport() {
  // Must come before close(), after which the socket no longer has this handle.
  waiter_.forget(socket_.native_handle());
  asio::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  socket_.close(ignored);
}

std::optional<TransportInput> TelnetTransport::read() {
  asio::error_code error;
  const std::size_t n = socket_.read_some(asio::buffer(buffer_), error);
  if (would_block(error)) return std::nullopt;
  if (error == asio::error::eof) return TransportInput::ended("Telnet disconnected");
  if (error) return TransportInput::ended("Telnet read error: " + error.message(), true);
  TelnetFilterOutput filtered =
      telnet_filter_negotiation(filter_, std::string_view(buffer_.data(), n));
  TransportInput input;
  input.bytes = std::move(filtered.data);
  // Emptying unsent_ here hands its bytes to the caller, so they are not sent twice; they go
  // before the newer replies.
  input.replies = std::exchange(unsent_, {}) + filtered.replies;
  return input;
}

Result<std::size_t> TelnetTransport::write_some(std::string_view bytes) {
  if (bytes.empty()) return std::size_t{0};
  asio::error_code error;
  if (!unsent_.empty()) {
    const std::size_t taken = socket_.write_some(asio::buffer(unsent_), error);
    if (error && !would_block(error)) return make_error("Telnet write error: " + error.message());
    unsent_.erase(0, error ? 0 : taken);
    if (!error) taken_ += taken;
    // None of the caller's bytes may land inside a half-sent message: if the socket takes 4 of 9
    // held bytes, 5 stay and the caller is told 0.
    if (!unsent_.empty()) return std::size_t{0};
  }
  const std::size_t n = socket_.write_some(asio::buffer(bytes), error);
  if (would_block(error)) return std::size_t{0};
  if (error) return make_error("Telnet write error: " + error.message());
  if (n == 0) return make_error("Telnet write error: the connection took no bytes");
  taken_ += n;
  return n;
}

Task<void> TelnetTransport::wait(bool input, bool output, std::vector<int> others) {
  waiter_.replace(watched_others_, std::move(others));
  const int fd = socket_.native_handle();
  if (input) {
    waiter_.watch(fd, output);
  } else if (output) {
    waiter_.watch_for_writing(fd);
  } else {
    waiter_.forget(fd);
  }
  co_await waiter_.wait();
}

Status TelnetTransport::resize(std::uint32_t cols, std::uint32_t rows) {
  const std::optional<TerminalSize> size = terminal_size_from(cols, rows);
  if (!size) return {};
  filter_.window = size;
  // Until the option is agreed, the new size is only stored in the filter.
  if (!filter_.window_size_agreed) return {};
  unsent_ += telnet_window_size_message(*size);
  asio::error_code error;
  const std::size_t taken = socket_.write_some(asio::buffer(unsent_), error);
  // A failure here is met again by the next write or read, which ends the session.
  if (!error) {
    unsent_.erase(0, taken);
    taken_ += taken;
  }
  return {};
}

std::vector<std::string> TelnetTransport::hang_up() {
  // A failure here is of no interest: the session ends either way.
  asio::error_code ignored;
  // Closes only the sending direction; reads still work.
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  return {};
}

std::uint64_t TelnetTransport::delivered() {
  // The kernel's buffer takes what the device does not: only what it acknowledged counts.
  const std::uint64_t unacknowledged = unacknowledged_bytes(socket_.native_handle());
  // With 1000 taken and 300 unacknowledged this gives 700; the comparison keeps the unsigned
  // subtraction from wrapping.
  return unacknowledged < taken_ ? taken_ - unacknowledged : 0;
}

// Bytes still in unsent_ are not counted.
bool TelnetTransport::flushed() { return unacknowledged_bytes(socket_.native_handle()) == 0; }

void TelnetTransport::abandon() { reset_at_close(socket_.native_handle()); }

}  // namespace halvion
