/*
 * Turns rows of the devices table into full records, row views and three smaller structs. Both
 * full-device statements select the shared 23-column list, and read_device_row_into maps that list
 * by position. The lookup by id and the gathered list reach it through inventory_device_from_row,
 * which yields owned texts, while the walk calls it directly on one view that it refills for each
 * row. The three narrow lookups name their own columns and count them from 0 again. A failing read
 * leaves through the macros at once, so later columns are not read.
 */
#include "store/device_rows.h"

#include <array>

#include "base/unicode_text.h"

namespace halvion {

namespace {

// Built from the shared list, so a column added or moved there shifts the positions in
// read_device_row_into, which must change with it.
const std::string kSelectDeviceByIdSql =
    std::string("SELECT ") + kDeviceColumnsSql + " FROM devices WHERE id = ?1";
// Used by both the gathered list and the walk, which keeps their order the same. The host name
// decides between devices of one group.
const std::string kSelectAllDevicesSql = std::string("SELECT ") + kDeviceColumnsSql +
                                         " FROM devices ORDER BY device_group ASC, hostname ASC";

// A text into an owned text, reusing its storage, or into a view.
void assign_text(std::string& into, std::string_view text) { into.assign(text); }
// Keeps pointer and length, so the view is good only as long as the text behind it; for a column
// of a row, SQLite ends that at the next step.
void assign_text(std::string_view& into, std::string_view text) { into = text; }

// The text columns `indexes` into `into`, in that order, with one statement call.
template <std::size_t N>
Status read_text_columns(const SqliteStatement& row, const std::array<int, N>& indexes,
                         const std::array<std::string_view*, N>& into) {
  // The fields are views themselves, so the statement can fill them directly.
  return row.column_text_views(indexes, into);
}
template <std::size_t N>
Status read_text_columns(const SqliteStatement& row, const std::array<int, N>& indexes,
                         const std::array<std::string*, N>& into) {
  // The views land on the stack first and are copied once the whole call has succeeded, so a
  // failed read leaves the N target strings as they were.
  std::array<std::string_view, N> views;
  std::array<std::string_view*, N> at;
  for (std::size_t i = 0; i < N; ++i) at[i] = &views[i];
  RETURN_IF_ERROR(row.column_text_views(indexes, at));
  // Copying has to happen here, while the statement still stands on the row; assign keeps a
  // string's earlier capacity.
  for (std::size_t i = 0; i < N; ++i) into[i]->assign(views[i]);
  return ok_status();
}

Status read_optional_text_column(const SqliteStatement& row, int index,
                                 std::optional<std::string>& into) {
  ASSIGN_OR_RETURN(into, row.column_optional_text(index));
  return ok_status();
}
Status read_optional_text_column(const SqliteStatement& row, int index,
                                 std::optional<std::string_view>& into) {
  ASSIGN_OR_RETURN(into, row.column_optional_text_view(index));
  return ok_status();
}

// The tags of `stored` into `tags`, reusing the elements it holds.
template <typename Text>
void split_device_tags_into(std::string_view stored, std::vector<Text>& tags) {
  // Counts the tags written for this text. Elements of `tags` from this position on are leftovers
  // of an earlier row.
  std::size_t count = 0;
  std::size_t start = 0;
  // For "a, ,b" (size 5) start goes 0, 2, 4, 6: the pieces are "a", a blank that is dropped, and
  // "b". At start == size substr is still valid and gives an empty piece, as after the comma of
  // "a,".
  while (start <= stored.size()) {
    std::size_t comma = stored.find(',', start);
    // The last piece has no comma after it; taking the size as its end puts start one past the
    // size and ends the loop.
    if (comma == std::string_view::npos) comma = stored.size();
    const std::string_view piece = trim_unicode_whitespace(stored.substr(start, comma - start));
    if (!piece.empty()) {
      if (count < tags.size()) {
        assign_text(tags[count], piece);
      } else {
        tags.emplace_back(piece);
      }
      ++count;
    }
    start = comma + 1;
  }
  // Cuts off the leftovers: after a row with three tags, a row with one ends with count 1 and two
  // elements dropped. An empty text clears the list.
  tags.resize(count);
}

// Fills `device` from the row in place, so that a walk over thousands of rows reuses one
// record's storage instead of building, moving and dropping a record for each; a view record
// takes no copy at all.
template <typename Text>
Status read_device_row_into(const SqliteStatement& row, BasicInventoryDeviceRecord<Text>& device) {
  // Positions count from 0 in kDeviceColumnsSql. All 23 are assigned on each call, so no value of
  // the previous row survives in a reused record. After a failure the record is half old and half
  // new, and the callers here give it up.
  ASSIGN_OR_RETURN(device.favorite, row.column_flag(14));
  ASSIGN_OR_RETURN(device.recent, row.column_flag(15));
  ASSIGN_OR_RETURN(const std::string_view tags, row.column_text_view(16));
  split_device_tags_into(tags, device.tags);
  // The 4 is spelled out because N cannot be deduced from braced lists. Positions and addresses
  // pair up by order, and the pointer type picks the copying or the viewing overload.
  RETURN_IF_ERROR(read_text_columns<4>(
      row, {0, 1, 2, 3},
      {&device.id, &device.hostname, &device.management_ip, &device.connection_protocol}));
  ASSIGN_OR_RETURN(device.connection_port, row.column_port(4));
  RETURN_IF_ERROR(read_text_columns<8>(
      row, {5, 6, 7, 8, 9, 10, 11, 12},
      {&device.vendor, &device.model, &device.role, &device.location, &device.os, &device.uptime,
       &device.status, &device.group}));
  RETURN_IF_ERROR(read_optional_text_column(row, 13, device.credential_id));
  BasicInventoryDeviceHealth<Text>& health = device.health;
  RETURN_IF_ERROR(read_text_columns<6>(
      row, {17, 18, 19, 20, 21, 22},
      {&health.bgp_value, &health.bgp_status, &health.isis_value, &health.isis_status,
       &health.cpu, &health.memory}));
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
  // The id goes in as parameter ?1 and not as part of the SQL, so a quote in it stays plain text.
  return query_one_row_sql(connection, kSelectDeviceByIdSql, {device_id},
                           inventory_device_from_row);
}

Result<std::vector<InventoryDeviceRecord>> collect_device_rows(SqliteConnection& connection) {
  return collect_rows_sql(connection, kSelectAllDevicesSql, {}, inventory_device_from_row);
}

Status for_each_device_row(SqliteConnection& connection,
                           const std::function<Status(const InventoryDeviceRowView&)>& visit) {
  ASSIGN_OR_RETURN(SqliteStatement statement, connection.prepare(kSelectAllDevicesSql));
  // Declared outside the loop so that its tags vector keeps its storage from row to row.
  InventoryDeviceRowView device;
  while (true) {
    ASSIGN_OR_RETURN(const bool has_row, statement.step());
    // Running out of rows is success, so an empty table gives ok without one visit.
    if (!has_row) return ok_status();
    RETURN_IF_ERROR(read_device_row_into(statement, device));
    // The statement is still mid-read during the visit and holds SQLite's read lock, so a slow
    // visitor can keep another connection's commit waiting.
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
        // Positions belong to the short SELECT just above: the port is column 3 here but 4 in the
        // full list.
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
