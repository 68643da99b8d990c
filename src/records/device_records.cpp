/*
 * Writes devices, device lists and import results as compact JSON by handing each to the generic
 * writer, which takes keys and order from the record's field table.
 */
#include "records/device_records.h"

#include "records/engine/record.h"

namespace halvion {

std::string encode_inventory_device_record_json(const InventoryDeviceRecord& device) {
  return record_to_compact_json(device);
}

std::string encode_inventory_device_record_list_json(const std::vector<InventoryDeviceRecord>& devices) {
  return record_to_compact_json(devices);
}

std::string encode_inventory_csv_import_result_json(const InventoryCsvImportResult& result) {
  return record_to_compact_json(result);
}

}  // namespace halvion
