/*
 * Builds the whole device list in one string: the header record first, then one record per device,
 * both written by append_csv_record.
 */
#include "inventory/device_csv_export.h"

#include <array>

#include "inventory/csv_writer.h"
#include "inventory/device_csv_columns.h"
#include "inventory/device_tags.h"

namespace halvion {

std::string write_devices_csv(std::span<const InventoryDeviceRecord> devices) {
  std::string out;
  out.reserve(128 + devices.size() * 128);
  append_csv_record(out, kDeviceCsvHeader);
  for (const InventoryDeviceRecord& device : devices) {
    // The array below holds only views, so the port and tags need named strings that outlive the
    // append.
    const std::string port = std::to_string(device.connection_port);
    const std::string tags = join_device_tags(device.tags);
    // Values stand in the order of kDeviceCsvHeader. An extra one fails to compile; a missing one
    // silently leaves an empty last field.
    const std::array<std::string_view, kDeviceCsvHeader.size()> fields = {
        device.id,
        device.hostname,
        device.management_ip,
        device.connection_protocol,
        port,
        device.vendor,
        device.model,
        device.role,
        device.location,
        device.os,
        device.uptime,
        device.status,
        device.group,
        device.credential_id ? std::string_view(*device.credential_id) : std::string_view(),
        tags,
    };
    append_csv_record(out, fields);
  }
  return out;
}

}  // namespace halvion
