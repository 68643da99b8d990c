/*
 * Turns each session command into a registry lookup and one call on the session found, and lists
 * the three commands by name. A lookup ends in an error, no slot, a slot still connecting, or a
 * session. Write and resize share one path through these outcomes; disconnect has its own because
 * it answers the second with success and the third with another text.
 */
#include "terminal/session_commands.h"

#include <memory>
#include <optional>
#include <utility>

#include "terminal/terminal_session.h"

namespace halvion {
namespace {

// The session of a known id: none when its slot vanished since the first look, null while it
// connects.
Result<std::optional<std::shared_ptr<TerminalSession>>> known_session(
    const AppState& state, const std::string& session_id) {
  // Runs first for its error text: find() alone only tells that a slot is absent, not why.
  RETURN_IF_ERROR(state.terminal_sessions.ensure_known(session_id));
  return state.terminal_sessions.find(session_id);
}

void submit_command(AppState& state, const std::string& session_id, TerminalCommand command,
                    const SessionCommandDone& done) {
  auto found = known_session(state, session_id);
  if (!found.ok()) return done(std::move(found).take_error());
  if (!found->has_value()) return done(make_error(kNoSshSessionOpen));
  // Refers into `found`, whose shared_ptr keeps the session alive until this function returns,
  // even if the slot is removed meanwhile.
  const std::shared_ptr<TerminalSession>& session = **found;
  if (!session) return done(make_error(kSshSessionNotConnected));
  // The completion is copied into the lambda because it may run after this function has returned,
  // when a full queue holds the command.
  session->submit(std::move(command), [done](Status status) { done(std::move(status)); });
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
  auto found = known_session(state, session_id);
  if (!found.ok()) return done(std::move(found).take_error());
  // Gone since the first look: there is nothing left to disconnect.
  if (!found->has_value()) return done(ok_status());
  const std::shared_ptr<TerminalSession>& session = **found;
  if (!session) return done(make_error(kSshConnectStillInProgress));
  // A session already disconnecting is sent nothing again; one whose task ended is removed.
  Status queued = session->submit_disconnect();
  // Removed before the answer goes out, so that whoever receives the failure no longer finds the
  // slot.
  if (!queued.ok()) state.terminal_sessions.remove(session_id);
  done(std::move(queued));
}

// The quoted argument names are the JSON keys of the call and stand in the order of the function's
// parameters.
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
