// The echo command: the page sends it the lines typed into a terminal tab that has no open
// connection and shows the answer as one line.
#pragma once

#include <string>

#include "app/command_row.h"
#include "base/result.h"

namespace halvion {

// Portuguese for "the server read: ", 14 characters.
inline constexpr const char kEchoPrefix[] = "Servidor leu: ";

// The prefix followed by the message exactly as received.
Result<std::string> echo_from_backend(std::string message);

CommandRows echo_command_rows();

}  // namespace halvion
