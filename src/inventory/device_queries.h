// Reads of the devices table that other parts of the program build on: the whole inventory in
// list order (the device list, the CSV export) and one device's connection row (the SSH
// connect and the host-key commands).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/device_records.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr char kDeviceNotFound[] = "Device not found.";

// Every device, ordered by group and then host name in byte order (upper case before lower
// case). One row that does not convert fails the whole list with "Inventory database error:
// {e}".
Result<std::vector<InventoryDeviceRecord>> inventory_load_devices(SqliteConnection& connection);

// What a connect needs of a device. Nothing here is checked: the callers test the protocol
// and choose the port.
struct SshDeviceConnection {
  std::string id;
  std::string hostname;
  std::string management_ip;
  std::string connection_protocol;
  std::uint16_t connection_port = 0;
  std::optional<std::string> credential_id;

  bool operator==(const SshDeviceConnection&) const = default;
};

// The connection row of the device whose id is exactly `device_id`; "Device not found." when
// there is none; "Inventory database error: {e}" when the query fails or a column does not
// convert.
Result<SshDeviceConnection> ssh_device_load(SqliteConnection& connection,
                                            std::string_view device_id);

}  // namespace halvion
