#include "store/device_rows.h"

#include "base/unicode_text.h"

namespace halvion {

namespace {

const std::string kSelectDeviceByIdSql =
    std::string("SELECT ") + kDeviceColumnsSql + " FROM devices WHERE id = ?1";
const std::string kSelectAllDevicesSql = std::string("SELECT ") + kDeviceColumnsSql +
                                         " FROM devices ORDER BY device_group ASC, hostname ASC";

// The tags of `stored` into `tags`, reusing the strings it holds.
void split_device_tags_into(std::string_view stored, std::vector<std::string>& tags) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= stored.size()) {
    std::size_t comma = stored.find(',', start);
    if (comma == std::string_view::npos) comma = stored.size();
    const std::string_view piece = trim_unicode_whitespace(stored.substr(start, comma - start));
    if (!piece.empty()) {
      if (count < tags.size()) {
        tags[count].assign(piece);
      } else {
        tags.emplace_back(piece);
      }
      ++count;
    }
    start = comma + 1;
  }
  tags.resize(count);
}

// Fills `device` from the row in place, so that a walk over thousands of rows reuses one
// record's storage instead of building, moving and dropping a record for each.
Status read_device_row_into(const SqliteStatement& row, InventoryDeviceRecord& device) {
  ASSIGN_OR_RETURN(device.favorite, row.column_flag(14));
  ASSIGN_OR_RETURN(device.recent, row.column_flag(15));
  ASSIGN_OR_RETURN(const std::string_view tags, row.column_text_view(16));
  split_device_tags_into(tags, device.tags);
  RETURN_IF_ERROR(row.column_text_into(0, device.id));
  RETURN_IF_ERROR(row.column_text_into(1, device.hostname));
  RETURN_IF_ERROR(row.column_text_into(2, device.management_ip));
  RETURN_IF_ERROR(row.column_text_into(3, device.connection_protocol));
  ASSIGN_OR_RETURN(device.connection_port, row.column_port(4));
  std::string* const descriptions[] = {&device.vendor, &device.model,  &device.role,
                                       &device.location, &device.os,   &device.uptime,
                                       &device.status,  &device.group};
  for (int i = 0; i < 8; ++i) RETURN_IF_ERROR(row.column_text_into(5 + i, *descriptions[i]));
  ASSIGN_OR_RETURN(device.credential_id, row.column_optional_text(13));
  std::string* const health[] = {&device.health.bgp_value,  &device.health.bgp_status,
                                 &device.health.isis_value, &device.health.isis_status,
                                 &device.health.cpu,        &device.health.memory};
  for (int i = 0; i < 6; ++i) RETURN_IF_ERROR(row.column_text_into(17 + i, *health[i]));
  return ok_status();
}

}  // namespace

std::vector<std::string> split_device_tags(std::string_view stored) {
  std::vector<std::string> tags;
  split_device_tags_into(stored, tags);
  return tags;
}

Result<InventoryDeviceRecord> inventory_device_from_row(const SqliteStatement& row) {
  InventoryDeviceRecord device;
  RETURN_IF_ERROR(read_device_row_into(row, device));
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
  InventoryDeviceRecord device;
  while (true) {
    ASSIGN_OR_RETURN(const bool has_row, statement.step());
    if (!has_row) return ok_status();
    RETURN_IF_ERROR(read_device_row_into(statement, device));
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
