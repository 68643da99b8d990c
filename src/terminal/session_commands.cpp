#include "terminal/session_commands.h"

#include <memory>
#include <utility>

#include "terminal/session_registry.h"
#include "terminal/terminal_session.h"

namespace halvion {
namespace {

void submit_command(AppState& state, const std::string& session_id, TerminalCommand command,
                    const SessionCommandDone& done) {
  Result<std::shared_ptr<TerminalSession>> session = connected_terminal_session(state, session_id);
  if (!session.ok()) return done(std::move(session).take_error());
  session.value()->submit(std::move(command), [done](Status status) { done(std::move(status)); });
}

}  // namespace

void ssh_write(std::string session_id, std::string data, AppState& state,
               SessionCommandDone done) {
  submit_command(state, session_id, TerminalWrite{std::move(data)}, done);
}

void ssh_resize(std::string session_id, std::uint32_t cols, std::uint32_t rows, AppState& state,
                SessionCommandDone done) {
  submit_command(state, session_id, TerminalResize{cols, rows}, done);
}

void ssh_disconnect(std::string session_id, AppState& state, SessionCommandDone done) {
  if (Status known = ssh_session_ensure_known(state, session_id); !known.ok()) {
    return done(std::move(known));
  }
  std::shared_ptr<TerminalSession> session;
  {
    std::lock_guard lock(state.terminal_sessions.mutex);
    auto slot = state.terminal_sessions.slots.find(session_id);
    if (slot == state.terminal_sessions.slots.end()) return done(ok_status());
    switch (slot->second.state) {
      case TerminalSessionState::disconnecting:
        return done(ok_status());
      case TerminalSessionState::connecting:
        return done(make_error(kSshConnectStillInProgress));
      case TerminalSessionState::connected:
        slot->second.state = TerminalSessionState::disconnecting;
        session = slot->second.session;
        break;
    }
  }
  if (!session) {
    ssh_session_remove(state, session_id);
    return done(ok_status());
  }
  Status queued = session->submit_disconnect();
  if (!queued.ok()) ssh_session_remove(state, session_id);
  done(std::move(queued));
}

CommandRows terminal_session_command_rows() {
  CommandRows rows;
  rows.push_back(async_command_with_completion<Status>(
      "ssh_write", ssh_write, arg<std::string>("sessionId"), arg<std::string>("data"),
      state_param));
  rows.push_back(async_command_with_completion<Status>(
      "ssh_resize", ssh_resize, arg<std::string>("sessionId"), arg<std::uint32_t>("cols"),
      arg<std::uint32_t>("rows"), state_param));
  rows.push_back(async_command_with_completion<Status>(
      "ssh_disconnect", ssh_disconnect, arg<std::string>("sessionId"), state_param));
  return rows;
}

}  // namespace halvion
