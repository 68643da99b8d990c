#include "terminal/telnet_session_task.h"

#include <sys/socket.h>

#include <asio/co_spawn.hpp>

#include <array>
#include <memory>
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
#include "terminal/timer_fd.h"

namespace halvion {
namespace {

using asio::ip::tcp;

// ended: a read while the write waited ended the session (its event is out).
enum class WriteOutcome { written, failed, given_up, ended };

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::written;
  std::string error;
};

// The task waits in one epoll set per purpose, each asked once per turn: the turn's set holds
// the commands and either the socket (while the output allowance has room) or the allowance's
// room; the write's set holds the socket's room to write, the disconnect's stop request and,
// the same way, the socket's input or the allowance's room.
// While the task waits idle, a keystroke is written by the thread that submits it, as far as
// the socket takes it at once: the task itself writes nothing then.
class SocketWriteNow final : public IdleWriter {
 public:
  explicit SocketWriteNow(int fd) : fd_(fd) {}

  std::size_t write_now(std::string_view data) override {
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

 private:
  int fd_;
};

class TelnetTask {
 public:
  TelnetTask(ApplicationHandle app, std::string session_id, tcp::socket socket,
             std::shared_ptr<TerminalSession> session)
      : app_(app), id_(std::move(session_id)), socket_(std::move(socket)),
        session_(std::move(session)), output_(app_, id_), writer_(socket_.native_handle()),
        turn_waits_(socket_.get_executor()), write_waits_(socket_.get_executor()) {}

  Task<void> run() {
    asio::error_code ignored;
    // Reads and writes are tried at once and waited for only when they would block.
    socket_.non_blocking(true, ignored);
    turn_waits_.watch(session_->ready_fd());
    write_waits_.watch(session_->stop_fd());
    try {
      while (co_await turn()) co_await yield_to_other_tasks();
    } catch (...) {
      // Whatever went wrong, the slot must go: below.
    }
    ssh_session_remove(app_.state(), id_);
    session_->close();
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    socket_.close(ignored);
  }

 private:
  // One command or one read; false once the session has ended.
  Task<bool> turn() {
    const bool command_first = coin_(random_);
    for (int look = 0; look < 2; ++look) {
      if ((look == 0) == command_first) {
        if (std::optional<TerminalCommand> command = session_->take()) {
          co_return co_await handle(std::move(*command));
        }
      } else if (output_.has_room() && replies_.size() < kTelnetRepliesHeld) {
        asio::error_code error;
        const std::size_t n = socket_.read_some(asio::buffer(buffer_), error);
        if (error != asio::error::would_block && error != asio::error::try_again) {
          co_return co_await handle_read(n, error);
        }
      }
    }
    // No lease: a command came since the look above; the next turn takes it.
    if (auto lease = session_->lend_while_idle(writer_)) {
      watch_socket_or_room();
      co_await turn_waits_.wait();
    }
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
      WriteResult result = co_await write_all(write->data, true);
      if (result.outcome == WriteOutcome::ended) co_return false;
      if (result.outcome == WriteOutcome::failed) {
        output_.finish();
        emit_session_error(app_, id_, "Telnet write error: " + result.error);
        co_return false;
      }
      co_return co_await send_replies();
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
    if (!take_read(n, error)) co_return false;
    co_return co_await send_replies();
  }

  // Runs the filter over a read and shows its output; false once the read ended the session
  // (its event is out). The refusals it asks for wait in replies_: they go out first when the
  // socket takes them at once, else after the output (see send_replies).
  bool take_read(std::size_t n, const asio::error_code& error) {
    if (error == asio::error::eof) {
      output_.finish();
      emit_session_status(app_, id_, "Telnet disconnected");
      return false;
    }
    if (error) {
      output_.finish();
      emit_session_error(app_, id_, "Telnet read error: " + error.message());
      return false;
    }
    TelnetFilterOutput out =
        telnet_filter_negotiation(filter_, std::string_view(buffer_.data(), n));
    replies_ += out.replies;
    if (!replies_.empty() && !writing_) write_replies_now();
    if (!out.data.empty()) output_.forward(out.data);
    return true;
  }

  // As much of the waiting refusals as the socket takes without a wait; a failed one is let go.
  void write_replies_now() {
    asio::error_code error;
    const std::size_t n = socket_.write_some(asio::buffer(replies_), error);
    if (!error && n > 0) {
      replies_.erase(0, n);
    } else if (error != asio::error::would_block && error != asio::error::try_again) {
      replies_.clear();
    }
  }

  // The refusals still waiting (the socket was full, or a write was under way when they came);
  // false once a read during the wait ended the session.
  Task<bool> send_replies() {
    while (!replies_.empty()) {
      const std::string due = std::exchange(replies_, {});
      WriteResult result = co_await write_all(due, false);
      if (result.outcome == WriteOutcome::ended) co_return false;
      if (result.outcome != WriteOutcome::written) replies_.clear();
    }
    co_return true;
  }

  // Every byte of `bytes`, continuing after partial writes. While the socket takes nothing the
  // device's output is still read and shown when `reading` (a write of the page's): a device
  // that echoes a long paste stops reading once its own output fills our side, so a write that
  // waited without reading would wait for good. The refusals that those reads ask for wait in
  // replies_, and past kTelnetRepliesHeld the task stops reading until the write is through.
  // Refusals themselves are written without reading. After a disconnect has asked to stop, a
  // write waits only while the device keeps taking: once it has taken nothing for
  // kStoppedWriteStall the write is given up, and so is everything after it, so that the
  // device never gets a write glued to one cut short.
  Task<WriteResult> write_all(std::string_view bytes, bool reading) {
    if (cut_) co_return WriteResult{WriteOutcome::given_up, {}};
    std::size_t done = 0;
    std::optional<std::size_t> stall_from;  // what was written when the stall timer started
    writing_ = true;
    struct Done {
      bool& writing;
      ~Done() { writing = false; }
    } done_writing{writing_};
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
      if (session_->stop_requested()) {
        if (!stall_from || done > *stall_from) {
          stall_.start(kStoppedWriteStall);
          stall_from = done;
        } else if (stall_.passed()) {
          cut_ = true;
          co_return WriteResult{WriteOutcome::given_up, {}};
        }
        write_waits_.forget(session_->stop_fd());
        write_waits_.watch(stall_.fd());
      }
      const bool read_now = reading && replies_.size() < kTelnetRepliesHeld;
      watch_while_writing(read_now);
      co_await write_waits_.wait();
      if (read_now && output_.has_room()) {
        asio::error_code read_error;
        const std::size_t got = socket_.read_some(asio::buffer(buffer_), read_error);
        if (read_error != asio::error::would_block && read_error != asio::error::try_again &&
            !take_read(got, read_error)) {
          co_return WriteResult{WriteOutcome::ended, {}};
        }
      }
    }
    co_return WriteResult{};
  }

  // The socket's room to write; when `reading`, its input while the screen has room, else
  // that room.
  void watch_while_writing(bool reading) {
    const bool room = output_.has_room();
    const int fd = socket_.native_handle();
    if (reading && room) {
      write_waits_.forget(output_.room_fd());
      write_waits_.watch(fd, true);
    } else {
      write_waits_.watch_for_writing(fd);
      if (reading) {
        write_waits_.watch(output_.room_fd());
      } else {
        write_waits_.forget(output_.room_fd());
      }
    }
  }

  ApplicationHandle app_;
  std::string id_;
  tcp::socket socket_;
  std::shared_ptr<TerminalSession> session_;
  SessionOutput output_;
  SocketWriteNow writer_;
  DescriptorWaiter turn_waits_;
  DescriptorWaiter write_waits_;
  bool reading_ = false;  // the turn's set watches the socket (else the allowance's room)
  TelnetFilterState filter_;
  std::array<char, kTelnetReadSize> buffer_{};
  std::string replies_;   // refusals the socket has not taken yet
  bool writing_ = false;  // a write is under way: refusals wait until it is through
  TimerFd stall_;
  bool cut_ = false;  // a write was given up after the stop: nothing more goes out
  std::minstd_rand random_{std::random_device{}()};
  std::bernoulli_distribution coin_{0.5};
};

}  // namespace

void spawn_telnet_session_task(const ApplicationHandle& app, std::string session_id,
                               tcp::socket socket, std::shared_ptr<TerminalSession> session) {
  // The task runs where its socket waits.
  const asio::any_io_executor where = socket.get_executor();
  auto task = std::make_unique<TelnetTask>(app, std::move(session_id), std::move(socket),
                                           std::move(session));
  auto run = [](std::unique_ptr<TelnetTask> owned) -> Task<void> { co_await owned->run(); };
  // No strand: the task has one wait outstanding at a time, so one thread at a time runs it.
  app.runtime().spawn(where, run(std::move(task)));
}

}  // namespace halvion
