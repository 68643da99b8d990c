#include "terminal/session_loop.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "terminal/session_events.h"
#include "terminal/session_output.h"
#include "terminal/timer_fd.h"

namespace halvion {
namespace {

enum class Turn { next, end };

// How a write ended: cut is a write given up after the stop.
enum class Written { whole, failed, cut, ended };

class SessionLoop {
 public:
  SessionLoop(const ApplicationHandle& app, const std::string& session_id,
              TerminalSession& session, SessionTransport& transport,
              std::chrono::milliseconds stall, std::chrono::milliseconds disconnect_limit)
      : app_(app), session_id_(session_id), session_(session), transport_(transport),
        output_(app, session_id), stall_limit_(stall), disconnect_limit_(disconnect_limit),
        coin_(std::random_device{}()) {}

  Task<void> run() {
    // Whether the pass before took a turn too. A stream of work lets the worker's other tasks
    // run between its turns; a single turn (a keystroke, its echo) goes straight on to the
    // wait, which lets them run anyway.
    bool after_turn = false;
    for (;;) {
      std::optional<Turn> turn;
      const bool input_first = (coin_() & 1u) != 0;
      for (int pass = 0; pass < 2 && !turn; ++pass) {
        if ((pass == 0) == input_first) {
          if (!may_read()) continue;
          if (std::optional<TransportInput> input = transport_.read()) {
            // Output alone, the common case, goes without a coroutine of its own.
            turn = absorb(std::move(*input)) ? Turn::next : Turn::end;
            if (turn == Turn::next && !replies_.empty()) {
              if (co_await send_replies() == Written::ended) turn = Turn::end;
            }
          }
        } else if (std::optional<TerminalCommand> command = session_.take()) {
          turn = co_await handle(std::move(*command));
        }
      }
      if (turn == Turn::end) co_return;
      if (!turn) {
        output_.flush();
        std::vector<int> wake = others(std::vector<int>(1, session_.ready_fd()), true);
        co_await transport_.wait(may_read(), false, std::move(wake));
      } else if (after_turn) {
        co_await yield_to_other_tasks();
      }
      after_turn = turn.has_value();
    }
  }

 private:
  // The output read before a status or an error shows before it.
  void status(std::string message) {
    output_.flush();
    emit_session_status(app_, session_id_, std::move(message));
  }
  void error(std::string message) {
    output_.flush();
    emit_session_error(app_, session_id_, std::move(message));
  }

  // While the screen is behind, or the answers the device asked for wait past their bound, the
  // device stays unread: the network then holds it back.
  bool may_read() const { return output_.has_room() && replies_.size() < kHeldRepliesLimit; }

  // `fds`, and the screen's room while there is none and the wait would read.
  std::vector<int> others(std::vector<int> fds, bool reading) const {
    if (reading && !output_.has_room()) fds.push_back(output_.room_fd());
    return fds;
  }

  // The disconnect's time runs from when it was asked; started at the first look after.
  void start_disconnect_time() {
    if (disconnect_time_started_) return;
    disconnect_time_started_ = true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        session_.stopped_at() + disconnect_limit_ - std::chrono::steady_clock::now());
    disconnect_time_.start(std::max(left, std::chrono::milliseconds{0}));
  }

  // After the hang-up: the connection delivers what it holds while the disconnect's time
  // lasts; one that could not, or whose write was cut, is reset.
  Task<void> let_out_what_is_held() {
    if (!cut_) {
      start_disconnect_time();
      while (!transport_.flushed() && !disconnect_time_.passed()) {
        look_.start(kStoppedProgressLook);
        std::vector<int> wake(1, disconnect_time_.fd());
        wake.push_back(look_.fd());
        // Asks for nothing of the connection: a socket shut for sending reads as writable
        // at once. The looks see what the device acknowledged.
        co_await transport_.wait(false, false, std::move(wake));
      }
    }
    if (cut_ || !transport_.flushed()) transport_.abandon();
  }

  // What the device sent: its answers go out first (at once as far as they go; the rest before
  // the next turn, or after the write under way), then its data to the screen. False once the
  // input ended the session (its event is out).
  bool absorb(TransportInput input) {
    if (input.kind == TransportInput::Kind::end) {
      output_.finish();
      if (input.failed) {
        error(std::move(input.message));
      } else {
        status(std::move(input.message));
      }
      return false;
    }
    replies_ += input.replies;
    if (!replies_.empty() && !writing_ && !cut_) {
      Result<std::size_t> sent = transport_.write_some(replies_);
      // A failed answer is let go: the next write or read meets the failure.
      replies_.erase(0, sent.ok() ? *sent : replies_.size());
    }
    output_.forward(input.bytes);
    return true;
  }

  // The answers still waiting, written whole without reading. A failure drops them silently.
  Task<Written> send_replies() {
    while (!replies_.empty() && !writing_) {
      const std::string due = std::exchange(replies_, {});
      const Written written = co_await write_whole(due, false);
      if (written == Written::ended) co_return written;
    }
    co_return Written::whole;
  }

  Task<Turn> handle(TerminalCommand command) {
    if (auto* write = std::get_if<TerminalWrite>(&command)) {
      const Written written = co_await write_whole(write->data, true);
      if (written == Written::ended) co_return Turn::end;
      if (written == Written::failed) {
        output_.finish();
        error(std::move(write_error_));
        co_return Turn::end;
      }
      if (replies_.empty()) co_return Turn::next;
      co_return co_await send_replies() == Written::ended ? Turn::end : Turn::next;
    }
    if (auto* resize = std::get_if<TerminalResize>(&command)) {
      if (Status changed = transport_.resize(resize->cols, resize->rows); !changed.ok()) {
        error(changed.error());
      }
      co_return Turn::next;
    }
    output_.finish();
    const std::string name = transport_.name();
    status(name + " disconnecting");
    for (std::string& failure : transport_.hang_up()) error(std::move(failure));
    co_await let_out_what_is_held();
    status(name + " disconnected");
    co_return Turn::end;
  }

  // Every byte of `bytes`, continuing after partial writes; while the connection takes nothing,
  // output is read and shown when `reading`. Once a write was cut after the stop, nothing more
  // is written.
  Task<Written> write_whole(std::string_view bytes, bool reading) {
    if (cut_) co_return Written::cut;
    writing_ = true;
    struct Done {
      bool& writing;
      ~Done() { writing = false; }
    } done_writing{writing_};
    std::size_t sent = 0;
    std::optional<std::uint64_t> stall_from;  // what the device had taken when the timer started
    for (;;) {
      Result<std::size_t> taken = transport_.write_some(bytes.substr(sent));
      if (!taken.ok()) {
        write_error_ = std::move(taken).take_error().message;
        co_return Written::failed;
      }
      sent += *taken;
      if (sent >= bytes.size()) co_return Written::whole;
      std::vector<int> wake(1, session_.stop_fd());
      if (session_.stop_requested()) {
        start_disconnect_time();
        const std::uint64_t delivered = transport_.delivered();
        const bool progressed = !stall_from || delivered > *stall_from;
        if ((!progressed && stall_.passed()) || disconnect_time_.passed()) {
          cut_ = true;
          co_return Written::cut;
        }
        if (progressed) {
          stall_.start(stall_limit_);
          stall_from = delivered;
        }
        look_.start(kStoppedProgressLook);
        wake.assign(1, stall_.fd());
        wake.push_back(disconnect_time_.fd());
        wake.push_back(look_.fd());
      }
      // What was read goes out before the wait, which then knows the screen's room.
      output_.flush();
      const bool read_now = reading && may_read();
      co_await transport_.wait(read_now, true, others(std::move(wake), reading));
      while (reading && may_read()) {
        std::optional<TransportInput> input = transport_.read();
        if (!input) break;
        if (!absorb(std::move(*input))) co_return Written::ended;
      }
    }
  }

  const ApplicationHandle& app_;
  const std::string& session_id_;
  TerminalSession& session_;
  SessionTransport& transport_;
  SessionOutput output_;
  const std::chrono::milliseconds stall_limit_;
  const std::chrono::milliseconds disconnect_limit_;
  std::minstd_rand coin_;
  std::string replies_;      // answers the device asked for, not yet taken by the connection
  bool writing_ = false;     // a write is under way: answers wait until it is through
  bool cut_ = false;         // a write was given up after the stop: nothing more goes out
  TimerFd stall_;
  TimerFd disconnect_time_;       // kDisconnectLimit after the disconnect was asked
  bool disconnect_time_started_ = false;
  TimerFd look_;                  // the next look at what a stalled device took
  std::string write_error_;  // the text of the write that failed
};

}  // namespace

Task<void> run_session_loop(const ApplicationHandle& app, const std::string& session_id,
                            TerminalSession& session, SessionTransport& transport,
                            std::chrono::milliseconds stall,
                            std::chrono::milliseconds disconnect_limit) {
  SessionLoop loop(app, session_id, session, transport, stall, disconnect_limit);
  co_await loop.run();
}

}  // namespace halvion
