#include "terminal/session_commands.h"

#include <optional>
#include <utility>

#include "app/argument_binding.h"
#include "terminal/session_registry.h"

namespace halvion {
namespace {

Task<Status> queue_command(AppState& state, const std::string& session_id,
                           TerminalCommand command) {
  Result<TerminalCommandSender> sender = co_await ssh_session_command_sender(state, session_id);
  if (!sender.ok()) co_return std::move(sender).take_error();
  // The copy is used after the registry's lock is gone: a full channel holds no one else up.
  SendOutcome sent = co_await sender.value().send(std::move(command));
  if (sent == SendOutcome::closed) co_return make_error(kSshChannelEnded);
  co_return ok_status();
}

void stop_ahead_of_queue(const CommandArguments& arguments, const ApplicationHandle& app) {
  const JsonValue* object = std::get_if<JsonValue>(&arguments);
  if (object == nullptr) return;
  const JsonValue* id = find_argument(*object, "sessionId");
  if (id == nullptr || !id->is_string()) return;  // the command itself reports the argument
  app.runtime().spawn(request_terminal_session_stop(app.state(), id->as_string()));
}

// A write for a session whose task sits idle goes out on the submitting thread, handed to the
// task's channel on the spot: through the task's worker it would cost a thread hand-off on
// every keystroke. Anything else (a session busy, unknown or not connected, a full window)
// takes the queued way, which gives the answers.
std::optional<Status> ssh_write_at_once(std::string session_id, std::string data,
                                        AppState& state) {
  std::optional<TerminalCommandSender> sender = connected_session_sender_now(state, session_id);
  if (!sender) return std::nullopt;
  TerminalCommand command = TerminalWrite{std::move(data)};
  if (!sender->hand_over(command)) return std::nullopt;
  return ok_status();
}

}  // namespace

// The commands are named locals: g++ 12 mishandles class temporaries made inside a co_await.
Task<Status> ssh_write(std::string session_id, std::string data, AppState& state) {
  TerminalCommand command = TerminalWrite{std::move(data)};
  co_return co_await queue_command(state, session_id, std::move(command));
}

Task<Status> ssh_resize(std::string session_id, std::uint32_t cols, std::uint32_t rows,
                        AppState& state) {
  TerminalCommand command = TerminalResize{cols, rows};
  co_return co_await queue_command(state, session_id, std::move(command));
}

Task<Status> ssh_disconnect(std::string session_id, AppState& state) {
  Status known = co_await ssh_session_ensure_known(state, session_id);
  if (!known.ok()) co_return known;
  std::optional<TerminalCommandSender> sender;
  {
    auto sessions = co_await state.terminal_sessions.lock();
    auto slot = sessions->find(session_id);
    if (slot == sessions->end()) co_return ok_status();
    switch (slot->second.state) {
      case TerminalSessionState::disconnecting:
        co_return ok_status();
      case TerminalSessionState::connecting:
        co_return make_error(kSshConnectStillInProgress);
      case TerminalSessionState::connected:
        slot->second.state = TerminalSessionState::disconnecting;
        sender = slot->second.command_sender;
        break;
    }
  }
  if (!sender) {
    co_await ssh_session_remove(state, session_id);
    co_return ok_status();
  }
  if (sender->send_final(TerminalDisconnect{}) == SendOutcome::closed) {
    co_await ssh_session_remove(state, session_id);
    co_return make_error(kSshDisconnectChannelClosed);
  }
  co_return ok_status();
}

Task<void> request_terminal_session_stop(AppState& state, std::string session_id) {
  std::optional<TerminalCommandSender> sender;
  {
    auto sessions = co_await state.terminal_sessions.lock();
    auto slot = sessions->find(session_id);
    if (slot == sessions->end() || slot->second.state != TerminalSessionState::connected) {
      co_return;
    }
    sender = slot->second.command_sender;
  }
  if (sender) sender->request_stop();
}

CommandRows terminal_session_command_rows() {
  CommandRows rows;
  // One queue per session keeps the page's keystrokes, resizes and disconnects in the order
  // it sent them.
  rows.push_back(async_command("ssh_write", ssh_write, arg<std::string>("sessionId"),
                               arg<std::string>("data"), state_param)
                     .queued_by("sessionId")
                     .first_on_caller(ssh_write_at_once, arg<std::string>("sessionId"),
                                      arg<std::string>("data"), state_param));
  rows.push_back(async_command("ssh_resize", ssh_resize, arg<std::string>("sessionId"),
                               arg<std::uint32_t>("cols"), arg<std::uint32_t>("rows"),
                               state_param)
                     .queued_by("sessionId"));
  rows.push_back(async_command("ssh_disconnect", ssh_disconnect, arg<std::string>("sessionId"),
                               state_param)
                     .queued_by("sessionId")
                     .ahead_of_queue(stop_ahead_of_queue));
  return rows;
}

}  // namespace halvion
