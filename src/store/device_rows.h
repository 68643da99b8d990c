// Device rows: the 23-column device mapping shared by the device list and the read-back of a
// saved device, and the lookups of a device's connection target and address.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/device_records.h"
#include "store/row_query.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The 23 columns every statement feeding inventory_device_from_row selects, in this order.
inline constexpr char kDeviceColumnsSql[] =
    "id, hostname, management_ip, connection_protocol, connection_port, vendor, model, role, "
    "location, os, uptime, status, device_group, credential_id, favorite, recent, tags, "
    "bgp_value, bgp_status, isis_value, isis_status, cpu, memory";

// The stored tags text as a list: split at every ",", each piece trimmed of Unicode white
// space, empty pieces dropped, order kept.
std::vector<std::string> split_device_tags(std::string_view stored);

// One row of the 23 device columns. The flags and tags are read first, then columns 0-13,
// then the health columns 17-22, so the first of those that fails is the one reported.
Result<InventoryDeviceRecord> inventory_device_from_row(const SqliteStatement& row);

// The device with id `device_id`, or no row.
RowResult<InventoryDeviceRecord> query_device_row(SqliteConnection& connection,
                                                  std::string_view device_id);

// Every device, ordered by group and then host name (byte order). One bad row fails the list.
Result<std::vector<InventoryDeviceRecord>> collect_device_rows(SqliteConnection& connection);

// The same devices in the same order, each handed to `visit` as soon as its row is mapped,
// for callers that write them out one by one instead of gathering a list of thousands. The
// view holds the row's texts, with the same checks as the list, only until `visit` returns.
// The first failure of a step, a mapping or a visit ends the walk and is the result.
Status for_each_device_row(SqliteConnection& connection,
                           const std::function<Status(const InventoryDeviceRowView&)>& visit);

struct DeviceConnectionTarget {
  std::string hostname;
  std::string management_ip;
  std::string connection_protocol;
  std::uint16_t connection_port = 0;
};

struct DeviceConnectionWithCredential {
  std::string hostname;
  std::string management_ip;
  std::string connection_protocol;
  std::uint16_t connection_port = 0;
  std::optional<std::string> credential_id;
};

struct DeviceAddress {
  std::string hostname;
  std::string management_ip;
};

RowResult<DeviceConnectionTarget> query_device_connection_target(SqliteConnection& connection,
                                                                 std::string_view device_id);
RowResult<DeviceConnectionWithCredential> query_device_connection_with_credential(
    SqliteConnection& connection, std::string_view device_id);
RowResult<DeviceAddress> query_device_address(SqliteConnection& connection,
                                              std::string_view device_id);

}  // namespace halvion
