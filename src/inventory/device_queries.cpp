#include "inventory/device_queries.h"

#include "store/db_error.h"
#include "store/device_rows.h"
#include "store/row_query.h"

namespace halvion {

Result<std::vector<InventoryDeviceRecord>> inventory_load_devices(SqliteConnection& connection) {
  return with_inventory_db_error(collect_device_rows(connection));
}

Result<SshDeviceConnection> ssh_device_load(SqliteConnection& connection,
                                            std::string_view device_id) {
  RowResult<DeviceConnectionWithCredential> row =
      query_device_connection_with_credential(connection, device_id);
  if (row.is_no_row()) return make_error(kDeviceNotFound);
  if (!row.ok()) return inventory_db_error(std::move(row).take_error());
  DeviceConnectionWithCredential found = std::move(row).value();
  // The query matched the id exactly, so the row's id is the one asked for.
  return SshDeviceConnection{std::string(device_id), std::move(found.hostname),
                             std::move(found.management_ip), std::move(found.connection_protocol),
                             found.connection_port, std::move(found.credential_id)};
}

Result<DeviceAddress> device_address_load(SqliteConnection& connection,
                                          std::string_view device_id) {
  RowResult<DeviceAddress> row = query_one_row_sql(
      connection, "SELECT hostname, management_ip FROM devices WHERE id = ?1", {device_id},
      [](const SqliteStatement& found) -> Result<DeviceAddress> {
        DeviceAddress address;
        ASSIGN_OR_RETURN(address.hostname, found.column_text(0));
        ASSIGN_OR_RETURN(address.management_ip, found.column_text(1));
        return address;
      });
  if (row.is_no_row()) return make_error(kDeviceNotFound);
  return with_inventory_db_error(std::move(row).to_result());
}

}  // namespace halvion
