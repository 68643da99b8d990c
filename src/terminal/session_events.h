// The three events a session task sends the page, SSH and Telnet alike: ssh-output with a
// piece of remote output, ssh-status and ssh-error with a message. A failure to emit is
// ignored: a session never ends because the page could not be told.
#pragma once

#include <string>
#include <string_view>

#include "app/application_handle.h"

namespace halvion {

// `bytes` as text, every invalid UTF-8 sequence replaced by U+FFFD; each call stands alone,
// so a character split between two calls comes out as replacement characters.
void emit_session_output(const ApplicationHandle& app, const std::string& session_id,
                         std::string_view bytes);
void emit_session_status(const ApplicationHandle& app, const std::string& session_id,
                         std::string message);
void emit_session_error(const ApplicationHandle& app, const std::string& session_id,
                        std::string message);

}  // namespace halvion
