#include "terminal/ssh_session_task.h"

#include <random>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "terminal/libssh_session_channel.h"
#include "terminal/session_events.h"
#include "terminal/session_output.h"
#include "terminal/session_registry.h"
#include "terminal/timer_fd.h"

namespace halvion {
namespace {

enum class Turn { next, end };

// While the task waits idle, a keystroke is written by the thread that submits it: the
// channel takes it only while the task is suspended in its wait (write_during_wait).
class WriteDuringWait final : public IdleWriter {
 public:
  explicit WriteDuringWait(SshSessionChannel& channel) : channel_(channel) {}

  std::size_t write_now(std::string_view data) override {
    return channel_.write_during_wait(data).value_or(0);
  }

 private:
  SshSessionChannel& channel_;
};

class SessionLoop {
 public:
  SessionLoop(const ApplicationHandle& app, const std::string& session_id,
              TerminalSession& session, SshSessionChannel& channel)
      : app_(app), session_id_(session_id), session_(session), channel_(channel),
        output_(app, session_id), coin_(std::random_device{}()) {}

  Task<void> run() {
    // Whether the pass before took a turn too. A stream of work lets the worker's other tasks
    // run between its turns; a single turn (a keystroke, its echo) goes straight on to the
    // wait, which lets them run anyway.
    bool after_turn = false;
    WriteDuringWait writer(channel_);
    for (;;) {
      std::optional<Turn> turn;
      const bool channel_first = (coin_() & 1u) != 0;
      for (int pass = 0; pass < 2 && !turn; ++pass) {
        if ((pass == 0) == channel_first) {
          // While the screen is behind, the remote's messages stay unread: the SSH window
          // then holds the remote back.
          if (!output_.has_room()) continue;
          if (auto message = channel_.take_message()) turn = handle(*message);
        } else if (auto command = session_.take()) {
          turn = co_await handle(std::move(*command));
        }
      }
      if (turn == Turn::end) co_return;
      if (!turn) {
        if (auto lease = session_.lend_while_idle(writer)) co_await wait(session_.ready_fd());
        // No lease: a command came since the look above; the next pass takes it.
      } else if (after_turn) {
        co_await yield_to_other_tasks();
      }
      after_turn = turn.has_value();
    }
  }

 private:
  void status(std::string message) { emit_session_status(app_, session_id_, std::move(message)); }
  void error(std::string message) { emit_session_error(app_, session_id_, std::move(message)); }

  // For the remote (while there is room for its output), or for the room, and for `other`.
  Task<void> wait(int other) {
    const bool room = output_.has_room();
    std::vector<int> others{other};
    if (!room) others.push_back(output_.room_fd());
    co_await channel_.wait(room, std::move(others));
  }

  Turn handle(const SshChannelMessage& message) {
    if (message.kind == SshChannelMessage::Kind::data) {
      output_.forward(message.bytes);
      return Turn::next;
    }
    output_.finish();
    switch (message.kind) {
      case SshChannelMessage::Kind::eof:
        status(kSshEofReceived);
        break;
      case SshChannelMessage::Kind::close:
        status(kSshDisconnected);
        break;
      case SshChannelMessage::Kind::ended:
      case SshChannelMessage::Kind::data:  // forwarded above; listed so a new kind is not missed
        status(kSshSessionChannelEnded);
        break;
    }
    return Turn::end;
  }

  Task<Turn> handle(TerminalCommand command) {
    if (auto* write = std::get_if<TerminalWrite>(&command)) co_return co_await send(write->data);
    if (auto* resize = std::get_if<TerminalResize>(&command)) {
      if (Status changed = channel_.change_size(resize->cols, resize->rows); !changed.ok()) {
        error("SSH PTY resize error: " + changed.error());
      }
      co_return Turn::next;
    }
    output_.finish();
    status(kSshDisconnecting);
    if (Status sent = channel_.send_eof(); !sent.ok()) error("SSH EOF error: " + sent.error());
    if (Status closed = channel_.close(); !closed.ok()) {
      error("SSH channel close error: " + closed.error());
    }
    status(kSshDisconnected);
    co_return Turn::end;
  }

  // Sends all of `data`, waiting for the remote's window as long as it takes. After a
  // disconnect has asked to stop, the write waits only while the remote keeps taking: once it
  // has taken nothing for kStoppedWriteStall the rest is dropped, and so is every later write,
  // so that the remote never gets a write glued to one cut short; the queued disconnect then
  // closes the channel. While the write waits, output that arrives is forwarded (as far as the
  // screen has room): libssh opens the local window only as output is taken, and a remote that
  // echoes what it reads would otherwise never take the rest of the write.
  Task<Turn> send(std::string_view data) {
    if (cut_) co_return Turn::next;
    std::size_t sent = 0;
    bool stall_started = false;
    for (;;) {
      Result<std::size_t> taken = channel_.write_some(data.substr(sent));
      if (!taken.ok()) {
        output_.finish();
        error("SSH write error: " + taken.error());
        co_return Turn::end;
      }
      sent += *taken;
      if (sent >= data.size()) co_return Turn::next;
      if (!session_.stop_requested()) {
        co_await wait(session_.stop_fd());
      } else {
        if (*taken > 0 || !stall_started) {
          stall_.start(kStoppedWriteStall);
          stall_started = true;
        } else if (stall_.passed()) {
          cut_ = true;
          co_return Turn::next;
        }
        co_await wait(stall_.fd());
      }
      while (output_.has_room()) {
        std::optional<SshChannelMessage> message = channel_.take_message();
        if (!message) break;
        if (message->kind != SshChannelMessage::Kind::data) co_return handle(*message);
        output_.forward(message->bytes);
      }
    }
  }

  const ApplicationHandle& app_;
  const std::string& session_id_;
  TerminalSession& session_;
  SshSessionChannel& channel_;
  SessionOutput output_;
  std::minstd_rand coin_;
  TimerFd stall_;
  bool cut_ = false;  // a write was cut short after the stop: no later write goes out
};

}  // namespace

Task<void> run_ssh_session_loop(const ApplicationHandle& app, const std::string& session_id,
                                TerminalSession& session, SshSessionChannel& channel) {
  SessionLoop loop(app, session_id, session, channel);
  co_await loop.run();
}

Task<void> ssh_session_task(ApplicationHandle app, std::string session_id,
                            std::shared_ptr<TerminalSession> session, SshConnection connection) {
  {
    LibsshSessionChannel channel(connection);
    co_await run_ssh_session_loop(app, session_id, *session, channel);
  }
  ssh_session_remove(app.state(), session_id);
  // The session closes first, so a racing write answers "SSH channel ended."; then the
  // connection, when this frame goes.
  session->close();
}

}  // namespace halvion
