/*
 * Connects the host-key operations to the command rows, with each handler opening the inventory
 * database and passing on the first failure. Trusting works on the host and port it is given,
 * while showing and removing start from a device id and derive both from the device's row and
 * credential.
 */
#include "terminal/ssh_host_key_commands.h"

#include "store/inventory_database.h"
#include "terminal/ssh_device_host_key.h"
#include "terminal/ssh_host_key_store.h"

namespace halvion {

Status ssh_trust_host_key(std::string host, std::uint16_t port, std::string fingerprint,
                          const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return ssh_host_key_trust(connection, host, port, fingerprint);
}

Result<SshDeviceHostKeyStatus> ssh_get_device_host_key(std::string device_id,
                                                       const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return ssh_device_host_key_status(connection, app.credentials(), device_id);
}

Status ssh_remove_device_host_key(std::string device_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // Removal resolves the address and port just as the show command does, so it deletes the entry
  // that command would report, and a Telnet device fails here before anything is deleted.
  ASSIGN_OR_RETURN(SshDeviceHostKeyStatus status,
                   ssh_device_host_key_status(connection, app.credentials(), device_id));
  ASSIGN_OR_RETURN(const bool deleted, ssh_host_key_delete(connection, status.host, status.port));
  // The delete's own result decides, not status.trusted.
  if (!deleted) return make_error(kTrustedHostKeyNotFound);
  return {};
}

CommandRows ssh_host_key_command_rows() {
  CommandRows rows;
  // The arguments are listed in the order of the handler's parameters, with the application handle
  // last.
  rows.push_back(sync_command("ssh_trust_host_key", ssh_trust_host_key, arg<std::string>("host"),
                              arg<std::uint16_t>("port"), arg<std::string>("fingerprint"),
                              app_param));
  rows.push_back(sync_command("ssh_get_device_host_key", ssh_get_device_host_key,
                              arg<std::string>("deviceId"), app_param));
  rows.push_back(sync_command("ssh_remove_device_host_key", ssh_remove_device_host_key,
                              arg<std::string>("deviceId"), app_param));
  return rows;
}

}  // namespace halvion
