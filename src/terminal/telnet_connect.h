// Opening a Telnet session: telnet_connect_device looks the device up, takes a session id and
// a slot in the registry, opens a plain TCP connection to the device's management address and
// port, and starts the session's task. No login happens here: the user answers the device's
// own prompts in the terminal. Nothing is sent at connect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "records/terminal_records.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr char kNotTelnetDevice[] = "Device connection protocol is not telnet.";

struct TelnetTarget {
  std::string hostname;
  std::string management_ip;
  std::uint16_t port = 0;

  bool operator==(const TelnetTarget&) const = default;
};

// The device whose id is exactly `device_id` (not trimmed), if its protocol is exactly
// "telnet": "Device not found.", "Device connection protocol is not telnet.", or
// "Inventory database error: {e}".
Result<TelnetTarget> telnet_target_load(SqliteConnection& connection, std::string_view device_id);

// Answers {sessionId, "Telnet session opened on {management_ip}:{port} ({hostname})"}. The
// database is closed before the session id is taken; a failed TCP connect removes the slot
// and answers "Telnet connect error: {e}"; a connect nobody answers ends after the TCP
// connect's limit with "Telnet connect error: TCP connect timed out after {n} s". `cols` and
// `rows` are the page's screen, which the device gets when it asks for the window size.
Task<Result<TerminalMessageEvent>> telnet_connect_device(std::string device_id,
                                                         std::optional<std::uint32_t> cols,
                                                         std::optional<std::uint32_t> rows,
                                                         ApplicationHandle app);

CommandRows telnet_command_rows();

}  // namespace halvion
