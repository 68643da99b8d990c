/*
 * Joins the CSV code to the inventory database behind two page commands. The export loads all
 * devices into memory and writes them out as one text. The import passes the open connection and
 * the received text to import_devices_csv and returns its outcome unchanged.
 */
#include "inventory/device_csv_commands.h"

#include <utility>
#include <vector>

#include "inventory/device_csv_export.h"
#include "inventory/device_csv_import.h"
#include "inventory/device_queries.h"
#include "store/inventory_database.h"
#include "store/schema_upgrade.h"

namespace halvion {

Result<std::string> inventory_export_devices_csv(ApplicationHandle app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  ASSIGN_OR_RETURN(const std::vector<InventoryDeviceRecord> devices,
                   inventory_load_devices(connection));
  return write_devices_csv(devices);
}

Result<InventoryCsvImportResult> inventory_import_devices_csv(std::string csv_content,
                                                              ApplicationHandle app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The schema step once more, on the connection the rows are written through (it is safe
  // to repeat).
  RETURN_IF_ERROR(ensure_inventory_schema(connection));
  return import_devices_csv(connection, csv_content);
}

CommandRows device_csv_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("inventory_export_devices_csv", inventory_export_devices_csv,
                              app_param));
  // The page must send the text under the key "csvContent"; it is handed to the handler as its
  // first parameter, followed by the application handle.
  rows.push_back(sync_command("inventory_import_devices_csv", inventory_import_devices_csv,
                              arg<std::string>("csvContent"), app_param));
  return rows;
}

}  // namespace halvion
