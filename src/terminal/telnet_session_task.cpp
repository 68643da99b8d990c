#include "terminal/telnet_session_task.h"

#include <asio/co_spawn.hpp>

#include <array>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <variant>

#include "terminal/descriptor_waiter.h"
#include "terminal/session_events.h"
#include "terminal/session_output.h"
#include "terminal/session_registry.h"
#include "terminal/telnet_filter.h"

namespace halvion {
namespace {

using asio::ip::tcp;

enum class WriteOutcome { written, failed, given_up };

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::written;
  std::string error;
};

// The task waits in one epoll set per purpose, each asked once per turn: the turn's set holds
// the commands and either the socket (while the output allowance has room) or the allowance's
// room; the write's set holds the socket's room to write and the disconnect's stop request.
class TelnetSession {
 public:
  TelnetSession(ApplicationHandle app, std::string session_id, tcp::socket socket,
                TerminalCommandReceiver receiver)
      : app_(app), id_(std::move(session_id)), socket_(std::move(socket)),
        receiver_(std::move(receiver)), output_(app_, id_),
        turn_waits_(socket_.get_executor()), write_waits_(socket_.get_executor()) {}

  Task<void> run() {
    asio::error_code ignored;
    // Reads and writes are tried at once and waited for only when they would block.
    socket_.non_blocking(true, ignored);
    turn_waits_.watch(receiver_.ready_fd());
    write_waits_.watch_for_writing(socket_.native_handle());
    write_waits_.watch(receiver_.stop_fd());
    try {
      while (co_await turn()) co_await yield_to_other_tasks();
    } catch (...) {
      // Whatever went wrong, the slot must go: below.
    }
    co_await ssh_session_remove(app_.state(), id_);
    { TerminalCommandReceiver gone = std::move(receiver_); }
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    socket_.close(ignored);
  }

 private:
  // One command or one read; false once the session has ended.
  Task<bool> turn() {
    const bool command_first = commands_open_ && coin_(random_);
    for (int look = 0; look < 2; ++look) {
      if ((look == 0) == command_first) {
        if (!commands_open_) continue;
        if (std::optional<TerminalCommand> command = receiver_.try_receive()) {
          co_return co_await handle(std::move(*command));
        }
        // No sender left: the session goes on with the device alone.
        if (receiver_.ended()) {
          commands_open_ = false;
          turn_waits_.forget(receiver_.ready_fd());
        }
      } else if (output_.has_room()) {
        asio::error_code error;
        const std::size_t n = socket_.read_some(asio::buffer(buffer_), error);
        if (error != asio::error::would_block && error != asio::error::try_again) {
          co_return co_await handle_read(n, error);
        }
      }
    }
    watch_socket_or_room();
    co_await turn_waits_.wait();
    co_return true;
  }

  // While the screen is behind, the socket is left unread: TCP then holds the device back.
  void watch_socket_or_room() {
    const bool room = output_.has_room();
    if (room == reading_) return;
    if (room) {
      turn_waits_.forget(output_.room_fd());
      turn_waits_.watch(socket_.native_handle());
    } else {
      turn_waits_.forget(socket_.native_handle());
      turn_waits_.watch(output_.room_fd());
    }
    reading_ = room;
  }

  Task<bool> handle(TerminalCommand command) {
    if (auto* write = std::get_if<TerminalWrite>(&command)) {
      WriteResult result = co_await write_all(write->data);
      if (result.outcome == WriteOutcome::failed) {
        output_.finish();
        emit_session_error(app_, id_, "Telnet write error: " + result.error);
        co_return false;
      }
      co_return true;
    }
    if (std::holds_alternative<TerminalResize>(command)) {
      co_return true;  // nothing is negotiated, so the device is not told
    }
    output_.finish();
    emit_session_status(app_, id_, "Telnet disconnecting");
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    emit_session_status(app_, id_, "Telnet disconnected");
    co_return false;
  }

  Task<bool> handle_read(std::size_t n, const asio::error_code& error) {
    if (error == asio::error::eof) {
      output_.finish();
      emit_session_status(app_, id_, "Telnet disconnected");
      co_return false;
    }
    if (error) {
      output_.finish();
      emit_session_error(app_, id_, "Telnet read error: " + error.message());
      co_return false;
    }
    TelnetFilterOutput out =
        telnet_filter_negotiation(filter_, std::string_view(buffer_.data(), n));
    // The refusals go out before the output they came with; a failed one is let go.
    if (!out.replies.empty()) co_await write_all(out.replies);
    if (!out.data.empty()) output_.forward(out.data);
    co_return true;
  }

  // Every byte of `bytes`, continuing after partial writes. Once a disconnect has asked the
  // session to stop, the task no longer waits for a device that takes nothing: what the
  // socket does not take at once is given up.
  Task<WriteResult> write_all(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      asio::error_code error;
      const std::size_t n = socket_.write_some(asio::buffer(bytes.substr(done)), error);
      if (!error) {
        if (n == 0) co_return WriteResult{WriteOutcome::failed, "the connection took no bytes"};
        done += n;
        continue;
      }
      if (error != asio::error::would_block && error != asio::error::try_again) {
        co_return WriteResult{WriteOutcome::failed, error.message()};
      }
      if (receiver_.stop_requested()) co_return WriteResult{WriteOutcome::given_up, {}};
      co_await write_waits_.wait();
    }
    co_return WriteResult{};
  }

  ApplicationHandle app_;
  std::string id_;
  tcp::socket socket_;
  TerminalCommandReceiver receiver_;
  SessionOutput output_;
  DescriptorWaiter turn_waits_;
  DescriptorWaiter write_waits_;
  bool reading_ = false;  // the turn's set watches the socket (else the allowance's room)
  TelnetFilterState filter_;
  std::array<char, kTelnetReadSize> buffer_{};
  bool commands_open_ = true;
  std::minstd_rand random_{std::random_device{}()};
  std::bernoulli_distribution coin_{0.5};
};

}  // namespace

void spawn_telnet_session_task(const ApplicationHandle& app, std::string session_id,
                               tcp::socket socket, TerminalCommandReceiver receiver) {
  // The task runs where its socket waits: telnet_connect places both by the session id.
  const asio::any_io_executor where = socket.get_executor();
  auto session = std::make_unique<TelnetSession>(app, std::move(session_id), std::move(socket),
                                                 std::move(receiver));
  auto task = [](std::unique_ptr<TelnetSession> owned) -> Task<void> { co_await owned->run(); };
  // No strand: the task has one wait outstanding at a time, so one thread at a time runs it.
  app.runtime().spawn(where, task(std::move(session)));
}

}  // namespace halvion
