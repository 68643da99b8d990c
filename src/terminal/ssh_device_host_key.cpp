/*
 * Loads the device's row, settles which port its SSH connect would use, and looks up the trust
 * store under that address and port.
 */
#include "terminal/ssh_device_host_key.h"

#include "inventory/device_queries.h"
#include "terminal/ssh_host_key_store.h"

namespace halvion {

Result<SshDeviceHostKeyStatus> ssh_device_host_key_status(
    SqliteConnection& connection, CredentialStore& store, std::string_view device_id,
    const LocalEnvironmentLoader& load_environment) {
  ASSIGN_OR_RETURN(SshDeviceConnection device, ssh_device_load(connection, device_id));
  if (device.connection_protocol != "ssh") return make_error(kTelnetDevicesHaveNoHostKeys);
  ASSIGN_OR_RETURN(const std::uint16_t credential_port,
                   ssh_credential_port(store, device.credential_id, load_environment));
  SshDeviceHostKeyStatus status;
  status.device_id = std::string(device_id);
  status.hostname = std::move(device.hostname);
  status.host = std::move(device.management_ip);
  status.port = effective_ssh_port(device.connection_port, credential_port);
  // The address was moved out of device above, so the lookup reads it from status. A device port
  // of 22 with a credential port of 2222 is looked up under 2222.
  ASSIGN_OR_RETURN(std::optional<StoredSshHostKey> stored,
                   ssh_host_key_read(connection, status.host, status.port));
  // No stored entry is a successful answer, not an error.
  if (stored) {
    status.trusted = true;
    status.fingerprint = std::move(stored->fingerprint);
    status.created_at = std::move(stored->created_at);
    status.updated_at = std::move(stored->updated_at);
  }
  return status;
}

}  // namespace halvion
