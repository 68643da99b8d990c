// The page's host-key commands: trust a fingerprint for an address and port (after the user
// accepted it on first contact), show whether a device's key is trusted, and forget it so that
// the next connect asks again. Each opens its own database connection.
#pragma once

#include <cstdint>
#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/terminal_records.h"

namespace halvion {

inline constexpr char kTrustedHostKeyNotFound[] = "Trusted host key not found.";

// Stores the fingerprint the page names, as it names it: the page is the program's own and
// takes the three values from the connect's untrusted-host-key text; every connect still
// compares the server's key with what is stored.
Status ssh_trust_host_key(std::string host, std::uint16_t port, std::string fingerprint,
                          const ApplicationHandle& app);

Result<SshDeviceHostKeyStatus> ssh_get_device_host_key(std::string device_id,
                                                       const ApplicationHandle& app);

// The status's failures first; then "Trusted host key not found." when nothing was trusted.
Status ssh_remove_device_host_key(std::string device_id, const ApplicationHandle& app);

CommandRows ssh_host_key_command_rows();

}  // namespace halvion
