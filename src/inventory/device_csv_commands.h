// The commands that move the device inventory in and out as a CSV device list: the export
// answers the whole list as one text, which the page saves as a file; the import takes the
// text of a file the page has read.
#pragma once

#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/device_records.h"

namespace halvion {

// Every device in list order (group, then hostname).
Result<std::string> inventory_export_devices_csv(ApplicationHandle app);

// Inserts or updates one device per row, all in one transaction (device_csv_import.h).
Result<InventoryCsvImportResult> inventory_import_devices_csv(std::string csv_content,
                                                              ApplicationHandle app);

CommandRows device_csv_command_rows();

}  // namespace halvion
