#include "store/device_rows.h"

#include "base/unicode_text.h"

namespace halvion {

namespace {

const std::string kSelectDeviceByIdSql =
    std::string("SELECT ") + kDeviceColumnsSql + " FROM devices WHERE id = ?1";
const std::string kSelectAllDevicesSql = std::string("SELECT ") + kDeviceColumnsSql +
                                         " FROM devices ORDER BY device_group ASC, hostname ASC";

}  // namespace

std::vector<std::string> split_device_tags(std::string_view stored) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  while (start <= stored.size()) {
    std::size_t comma = stored.find(',', start);
    if (comma == std::string_view::npos) comma = stored.size();
    const std::string_view piece = trim_unicode_whitespace(stored.substr(start, comma - start));
    if (!piece.empty()) tags.emplace_back(piece);
    start = comma + 1;
  }
  return tags;
}

Result<InventoryDeviceRecord> inventory_device_from_row(const SqliteStatement& row) {
  InventoryDeviceRecord device;
  ASSIGN_OR_RETURN(device.favorite, row.column_flag(14));
  ASSIGN_OR_RETURN(device.recent, row.column_flag(15));
  ASSIGN_OR_RETURN(const std::string tags, row.column_text(16));
  device.tags = split_device_tags(tags);
  ASSIGN_OR_RETURN(device.id, row.column_text(0));
  ASSIGN_OR_RETURN(device.hostname, row.column_text(1));
  ASSIGN_OR_RETURN(device.management_ip, row.column_text(2));
  ASSIGN_OR_RETURN(device.connection_protocol, row.column_text(3));
  ASSIGN_OR_RETURN(device.connection_port, row.column_port(4));
  ASSIGN_OR_RETURN(device.vendor, row.column_text(5));
  ASSIGN_OR_RETURN(device.model, row.column_text(6));
  ASSIGN_OR_RETURN(device.role, row.column_text(7));
  ASSIGN_OR_RETURN(device.location, row.column_text(8));
  ASSIGN_OR_RETURN(device.os, row.column_text(9));
  ASSIGN_OR_RETURN(device.uptime, row.column_text(10));
  ASSIGN_OR_RETURN(device.status, row.column_text(11));
  ASSIGN_OR_RETURN(device.group, row.column_text(12));
  ASSIGN_OR_RETURN(device.credential_id, row.column_optional_text(13));
  ASSIGN_OR_RETURN(device.health.bgp_value, row.column_text(17));
  ASSIGN_OR_RETURN(device.health.bgp_status, row.column_text(18));
  ASSIGN_OR_RETURN(device.health.isis_value, row.column_text(19));
  ASSIGN_OR_RETURN(device.health.isis_status, row.column_text(20));
  ASSIGN_OR_RETURN(device.health.cpu, row.column_text(21));
  ASSIGN_OR_RETURN(device.health.memory, row.column_text(22));
  return device;
}

RowResult<InventoryDeviceRecord> query_device_row(SqliteConnection& connection,
                                                  std::string_view device_id) {
  return query_one_row_sql(connection, kSelectDeviceByIdSql, {device_id},
                           inventory_device_from_row);
}

Result<std::vector<InventoryDeviceRecord>> collect_device_rows(SqliteConnection& connection) {
  return collect_rows_sql(connection, kSelectAllDevicesSql, {}, inventory_device_from_row);
}

Status for_each_device_row(SqliteConnection& connection,
                           const std::function<Status(const InventoryDeviceRecord&)>& visit) {
  ASSIGN_OR_RETURN(SqliteStatement statement, connection.prepare(kSelectAllDevicesSql));
  while (true) {
    ASSIGN_OR_RETURN(const bool has_row, statement.step());
    if (!has_row) return ok_status();
    ASSIGN_OR_RETURN(const InventoryDeviceRecord device, inventory_device_from_row(statement));
    RETURN_IF_ERROR(visit(device));
  }
}

RowResult<DeviceConnectionTarget> query_device_connection_target(SqliteConnection& connection,
                                                                 std::string_view device_id) {
  return query_one_row_sql(
      connection,
      "SELECT hostname, management_ip, connection_protocol, connection_port FROM devices "
      "WHERE id = ?1",
      {device_id}, [](const SqliteStatement& row) -> Result<DeviceConnectionTarget> {
        DeviceConnectionTarget target;
        ASSIGN_OR_RETURN(target.hostname, row.column_text(0));
        ASSIGN_OR_RETURN(target.management_ip, row.column_text(1));
        ASSIGN_OR_RETURN(target.connection_protocol, row.column_text(2));
        ASSIGN_OR_RETURN(target.connection_port, row.column_port(3));
        return target;
      });
}

RowResult<DeviceConnectionWithCredential> query_device_connection_with_credential(
    SqliteConnection& connection, std::string_view device_id) {
  // Column 0 (the id) is selected and not read.
  return query_one_row_sql(
      connection,
      "SELECT id, hostname, management_ip, connection_protocol, connection_port, credential_id "
      "FROM devices WHERE id = ?1",
      {device_id}, [](const SqliteStatement& row) -> Result<DeviceConnectionWithCredential> {
        DeviceConnectionWithCredential target;
        ASSIGN_OR_RETURN(target.hostname, row.column_text(1));
        ASSIGN_OR_RETURN(target.management_ip, row.column_text(2));
        ASSIGN_OR_RETURN(target.connection_protocol, row.column_text(3));
        ASSIGN_OR_RETURN(target.connection_port, row.column_port(4));
        ASSIGN_OR_RETURN(target.credential_id, row.column_optional_text(5));
        return target;
      });
}

RowResult<DeviceAddress> query_device_address(SqliteConnection& connection,
                                              std::string_view device_id) {
  return query_one_row_sql(connection, "SELECT hostname, management_ip FROM devices WHERE id = ?1",
                           {device_id}, [](const SqliteStatement& row) -> Result<DeviceAddress> {
                             DeviceAddress address;
                             ASSIGN_OR_RETURN(address.hostname, row.column_text(0));
                             ASSIGN_OR_RETURN(address.management_ip, row.column_text(1));
                             return address;
                           });
}

}  // namespace halvion
