/*
 * Packs a session id and a message into one payload type and emits it under the name of a status
 * or an error, both through one helper that swallows exceptions.
 */
#include "terminal/session_events.h"

#include "records/terminal_records.h"

namespace halvion {
namespace {

template <typename Payload>
void emit_ignoring_failure(const ApplicationHandle& app, std::string_view name,
                           const Payload& payload) {
  // Whatever the emit throws ends here, so the calling session task goes on with its next step.
  try {
    emit_terminal_event(app, name, payload);
  } catch (...) {
  }
}

}  // namespace

void emit_session_status(const ApplicationHandle& app, const std::string& session_id,
                         std::string message) {
  emit_ignoring_failure(app, "ssh-status", TerminalMessageEvent{session_id, std::move(message)});
}

void emit_session_error(const ApplicationHandle& app, const std::string& session_id,
                        std::string message) {
  emit_ignoring_failure(app, "ssh-error", TerminalMessageEvent{session_id, std::move(message)});
}

}  // namespace halvion
