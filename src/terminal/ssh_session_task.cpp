#include "terminal/ssh_session_task.h"

#include <random>
#include <string_view>
#include <variant>

#include "terminal/libssh_session_channel.h"
#include "terminal/session_events.h"
#include "terminal/session_registry.h"

namespace halvion {
namespace {

enum class Turn { next, end };

class SessionLoop {
 public:
  SessionLoop(const ApplicationHandle& app, const std::string& session_id,
              TerminalCommandReceiver& receiver, SshSessionChannel& channel)
      : app_(app), session_id_(session_id), receiver_(receiver), channel_(channel),
        coin_(std::random_device{}()) {}

  Task<void> run() {
    for (;;) {
      std::optional<Turn> turn;
      const bool channel_first = (coin_() & 1u) != 0;
      for (int pass = 0; pass < 2 && !turn; ++pass) {
        if ((pass == 0) == channel_first) {
          if (auto message = channel_.take_message()) turn = handle(*message);
        } else if (auto command = receiver_.try_receive()) {
          turn = co_await handle(std::move(*command));
        }
      }
      if (turn == Turn::end) co_return;
      if (!turn) {
        // No sender left: the channel alone is waited for, until it ends.
        std::optional<int> commands;
        if (!receiver_.ended()) commands = receiver_.ready_fd();
        co_await channel_.wait(commands);
      }
    }
  }

 private:
  void output(std::string_view bytes) { emit_session_output(app_, session_id_, bytes); }
  void status(std::string message) { emit_session_status(app_, session_id_, std::move(message)); }
  void error(std::string message) { emit_session_error(app_, session_id_, std::move(message)); }

  Turn handle(const SshChannelMessage& message) {
    switch (message.kind) {
      case SshChannelMessage::Kind::data:
        output(message.bytes);
        return Turn::next;
      case SshChannelMessage::Kind::eof:
        status(kSshEofReceived);
        return Turn::end;
      case SshChannelMessage::Kind::close:
        status(kSshDisconnected);
        return Turn::end;
      case SshChannelMessage::Kind::ended:
        status(kSshSessionChannelEnded);
        return Turn::end;
    }
    return Turn::next;
  }

  Task<Turn> handle(TerminalCommand command) {
    if (auto* write = std::get_if<TerminalWrite>(&command)) co_return co_await send(write->data);
    if (auto* resize = std::get_if<TerminalResize>(&command)) {
      if (Status changed = channel_.change_size(resize->cols, resize->rows); !changed.ok()) {
        error("SSH PTY resize error: " + changed.error());
      }
      co_return Turn::next;
    }
    status(kSshDisconnecting);
    if (Status sent = channel_.send_eof(); !sent.ok()) error("SSH EOF error: " + sent.error());
    if (Status closed = channel_.close(); !closed.ok()) {
      error("SSH channel close error: " + closed.error());
    }
    status(kSshDisconnected);
    co_return Turn::end;
  }

  // Sends all of `data`, waiting for the remote's window as long as it takes, unless a
  // disconnect asks to stop: from then on nothing waits for the remote, the rest of this
  // write is dropped and the queued disconnect is taken next. While the write waits, output
  // that arrives is forwarded: libssh opens the local window only as output is taken, and a
  // remote that echoes what it reads would otherwise never take the rest of the write.
  Task<Turn> send(std::string_view data) {
    std::size_t sent = 0;
    for (;;) {
      Result<std::size_t> taken = channel_.write_some(data.substr(sent));
      if (!taken.ok()) {
        error("SSH write error: " + taken.error());
        co_return Turn::end;
      }
      sent += *taken;
      if (sent >= data.size() || receiver_.stop_requested()) co_return Turn::next;
      co_await channel_.wait(receiver_.stop_fd());
      while (true) {
        std::optional<SshChannelMessage> message = channel_.take_message();
        if (!message) break;
        if (message->kind != SshChannelMessage::Kind::data) {
          co_return handle(*message);
        }
        output(message->bytes);
      }
    }
  }

  const ApplicationHandle& app_;
  const std::string& session_id_;
  TerminalCommandReceiver& receiver_;
  SshSessionChannel& channel_;
  std::minstd_rand coin_;
};

}  // namespace

Task<void> run_ssh_session_loop(const ApplicationHandle& app, const std::string& session_id,
                                TerminalCommandReceiver& receiver, SshSessionChannel& channel) {
  SessionLoop loop(app, session_id, receiver, channel);
  co_await loop.run();
}

Task<void> ssh_session_task(ApplicationHandle app, std::string session_id,
                            TerminalCommandReceiver receiver, SshConnection connection) {
  {
    LibsshSessionChannel channel(connection);
    co_await run_ssh_session_loop(app, session_id, receiver, channel);
  }
  co_await ssh_session_remove(app.state(), session_id);
  // The receiver goes first, so a racing write answers "SSH channel ended."; then the
  // connection, when this frame goes.
  { TerminalCommandReceiver gone = std::move(receiver); }
}

}  // namespace halvion
