/*
 * Answers a message with the fixed prefix in front of it, and supplies the table row that binds
 * this handler.
 */
#include "app/echo_command.h"

namespace halvion {

Result<std::string> echo_from_backend(std::string message) {
  return std::string(kEchoPrefix) + message;
}

CommandRows echo_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("echo_from_backend", echo_from_backend, arg<std::string>("message")));
  return rows;
}

}  // namespace halvion
