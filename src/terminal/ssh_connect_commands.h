// The three commands that open an SSH terminal session, and the opening sequence they share.
// They differ in where the login, the address and the trusted key come from:
// - ssh_connect_credential: an inventory device and the stored login of the credential the
//   page names (the device's own credential plays no part);
// - ssh_connect_transient: an inventory device and a login typed just now;
// - ssh_connect_profile: the opt-in legacy lab profile (never called by the page).
// Every check runs before the session counter or the registry is touched, and the database is
// closed before the first network step. Nothing here sets a time limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "base/secret_string.h"
#include "records/terminal_records.h"
#include "store/sqlite_connection.h"
#include "terminal/ssh_host_key_fingerprint.h"
#include "terminal/terminal_size.h"

namespace halvion {

inline constexpr char kDeviceProtocolNotSsh[] = "Device connection protocol is not ssh.";
inline constexpr char kSshUsernameRequired[] = "SSH username is required.";

struct SshTarget {
  std::string hostname;
  std::string management_ip;  // as stored, untrimmed
  std::uint16_t port = 0;
  std::optional<SshHostKeyFingerprint> trusted_fingerprint;
};

// The device's address and the key trusted for (address, port); "Device not found.",
// "Inventory database error: {e}" or the trust store lookup's error.
Result<SshTarget> ssh_device_target_load(SqliteConnection& connection, std::string_view device_id,
                                         std::uint16_t port);

// Registers a new session (its number is used up at once), connects, checks the host key,
// logs in, opens the shell, marks the session connected and starts its task. Any failure after
// the registration removes the slot before the answer. The PTY gets `terminal`, or 120x40
// without it. Answers {id, "SSH shell opened on {host}:{port} as {username}"}.
Task<Result<TerminalMessageEvent>> ssh_open_session(ApplicationHandle app, std::string host,
                                                    std::uint16_t port, std::string username,
                                                    SecretString password,
                                                    std::optional<SshHostKeyFingerprint> expected,
                                                    std::optional<TerminalSize> terminal = {});

// `cols` and `rows` are the page's screen, the PTY's size (both or neither; see terminal_size.h).
Task<Result<TerminalMessageEvent>> ssh_connect_credential(std::string credential_id,
                                                          std::string device_id,
                                                          std::optional<std::uint32_t> cols,
                                                          std::optional<std::uint32_t> rows,
                                                          ApplicationHandle app);
Task<Result<TerminalMessageEvent>> ssh_connect_transient(std::string device_id,
                                                         std::string username,
                                                         SecretString password,
                                                         std::optional<std::uint32_t> cols,
                                                         std::optional<std::uint32_t> rows,
                                                         ApplicationHandle app);
Task<Result<TerminalMessageEvent>> ssh_connect_profile(std::string profile_id,
                                                       ApplicationHandle app);

CommandRows ssh_connect_command_rows();

}  // namespace halvion
