/*
 * Turns rows from the devices table into the results other code uses. Both loads pass failures
 * through the inventory error wrapper, so callers see one wording whichever step failed.
 */
#include "inventory/device_queries.h"

#include "store/db_error.h"
#include "store/device_rows.h"

namespace halvion {

Result<std::vector<InventoryDeviceRecord>> inventory_load_devices(SqliteConnection& connection) {
  return with_inventory_db_error(collect_device_rows(connection));
}

Result<SshDeviceConnection> ssh_device_load(SqliteConnection& connection,
                                            std::string_view device_id) {
  RowResult<DeviceConnectionWithCredential> row =
      query_device_connection_with_credential(connection, device_id);
  // No row is tested before the general failure test, so a missing device gets its own text
  // without the database prefix.
  if (row.is_no_row()) return make_error(kDeviceNotFound);
  if (!row.ok()) return inventory_db_error(std::move(row).take_error());
  DeviceConnectionWithCredential found = std::move(row).value();
  // The query matched the id exactly, so the row's id is the one asked for.
  return SshDeviceConnection{std::string(device_id), std::move(found.hostname),
                             std::move(found.management_ip), std::move(found.connection_protocol),
                             found.connection_port, std::move(found.credential_id)};
}

}  // namespace halvion
