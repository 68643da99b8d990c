/*
 * Reads a device save request from a parsed JSON value, object or array by handing it to the
 * shared record engine, which applies the describe_record table and returns the record or an
 * error.
 */
#include "requests/device_save_request.h"

#include "records/engine/record.h"

namespace halvion {

Result<InventoryDeviceSaveRequest> read_inventory_device_save_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<InventoryDeviceSaveRequest>(value);
}

Result<InventoryDeviceSaveRequest> read_inventory_device_save_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<InventoryDeviceSaveRequest>(object);
}

Result<InventoryDeviceSaveRequest> read_inventory_device_save_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<InventoryDeviceSaveRequest>(elements);
}

}  // namespace halvion
