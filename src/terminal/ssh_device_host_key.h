// Whether the host key of one device is trusted: the device's SSH address and effective port
// and the trust store's entry for them, as the page's host-key dialog shows it.
#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/credential_store.h"
#include "records/terminal_records.h"
#include "store/sqlite_connection.h"
#include "terminal/ssh_effective_port.h"

namespace halvion {

inline constexpr char kTelnetDevicesHaveNoHostKeys[] = "Telnet devices do not use SSH host keys.";

// Failures in this order: the device's row ("Device not found.", database errors), a protocol
// other than exactly "ssh", the credential's port (resolved for every device, also when its
// port is not 22), the trust store's read. The stored fingerprint is shown as it stands.
Result<SshDeviceHostKeyStatus> ssh_device_host_key_status(
    SqliteConnection& connection, CredentialStore& store, std::string_view device_id,
    const LocalEnvironmentLoader& load_environment = load_local_environment);

}  // namespace halvion
