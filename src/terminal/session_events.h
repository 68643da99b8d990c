// Two of the three events a session task sends the page, SSH and Telnet alike: ssh-status and
// ssh-error with a message (ssh-output goes through session_output.h). A failure to emit is
// ignored: a session never ends because the page could not be told.
#pragma once

#include <string>
#include <string_view>

#include "app/application_handle.h"

namespace halvion {

void emit_session_status(const ApplicationHandle& app, const std::string& session_id,
                         std::string message);
void emit_session_error(const ApplicationHandle& app, const std::string& session_id,
                        std::string message);

}  // namespace halvion
