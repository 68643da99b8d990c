/*
 * Writes one device through five statements prepared together. import_row finds the device the row
 * belongs to, checks the host name, adds a placeholder for a named credential, and then updates
 * the match or inserts a new device. The host name check runs before the first write, so that
 * refusal changes nothing. The free functions at the end do the same work for a single row.
 */
#include "inventory/device_upsert.h"

#include <utility>

#include "app/free_identifier.h"
#include "app/slug.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/value_lookups.h"

namespace halvion {
namespace {

// For the id from-csv this stores from-csv as id, label and secret_ref alike. OR IGNORE turns an
// id that already exists into a no-op instead of an error.
constexpr char kEnsurePlaceholderCredentialSql[] =
    "INSERT OR IGNORE INTO credentials (id, label, auth_type, secret_ref, source) "
    "VALUES (?1, ?1, 'unknown', ?1, 'import')";
constexpr char kFindDeviceByIdSql[] = "SELECT id FROM devices WHERE id = ?1";
constexpr char kFindDeviceByHostnameSql[] = "SELECT id FROM devices WHERE hostname = ?1";
// The id appears only in the WHERE clause, so an update cannot change it. Columns not listed here,
// such as favorite, recent and cpu, keep their values.
constexpr char kUpdateDeviceSql[] =
    "UPDATE devices SET hostname = ?2, management_ip = ?3, connection_protocol = ?4, "
    "connection_port = ?5, vendor = ?6, model = ?7, role = ?8, location = ?9, os = ?10, "
    "uptime = ?11, status = ?12, device_group = ?13, credential_id = ?14, tags = ?15, "
    "updated_at = CURRENT_TIMESTAMP WHERE id = ?1";
// The parameter numbers match those of the update, which lets device_params serve both statements;
// a new column must be added to all three in the same position.
constexpr char kInsertDeviceSql[] =
    "INSERT INTO devices (id, hostname, management_ip, connection_protocol, connection_port, "
    "vendor, model, role, location, os, uptime, status, device_group, credential_id, tags, "
    "favorite, recent) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, 0, 0)";

// ?1 is the device id; ?2 to ?15 the row's values in column order.
SqlParams device_params(const std::string& id, const PreparedDeviceRow& row) {
  // The port is widened to the 64-bit integer that SQLite stores. A row without a credential binds
  // NULL, so an update removes the device's existing link.
  return {id,
          row.hostname,
          row.management_ip,
          row.connection_protocol,
          static_cast<std::int64_t>(row.connection_port),
          row.vendor,
          row.model,
          row.role,
          row.location,
          row.os,
          row.uptime,
          row.status,
          row.group,
          row.credential_id ? SqlParam(*row.credential_id) : SqlParam(nullptr),
          row.tags};
}

Result<SqliteStatement> prepare_one(SqliteConnection& connection, const char* sql) {
  return with_inventory_db_error(connection.prepare(sql));
}

}  // namespace

// Stops at the first statement that fails to prepare, so a DeviceUpsert never exists with only
// some of its statements.
Result<DeviceUpsert> DeviceUpsert::prepare(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SqliteStatement ensure_credential,
                   prepare_one(connection, kEnsurePlaceholderCredentialSql));
  ASSIGN_OR_RETURN(SqliteStatement find_by_id, prepare_one(connection, kFindDeviceByIdSql));
  ASSIGN_OR_RETURN(SqliteStatement find_by_hostname,
                   prepare_one(connection, kFindDeviceByHostnameSql));
  ASSIGN_OR_RETURN(SqliteStatement update, prepare_one(connection, kUpdateDeviceSql));
  ASSIGN_OR_RETURN(SqliteStatement insert, prepare_one(connection, kInsertDeviceSql));
  return DeviceUpsert(std::move(ensure_credential), std::move(find_by_id),
                      std::move(find_by_hostname), std::move(update), std::move(insert));
}

Result<std::optional<std::string>> DeviceUpsert::find_device_id(const PreparedDeviceRow& row) {
  // An id that matches no device does not stop the host-name match: the device owning the
  // host name is updated and keeps its own id.
  if (row.id) {
    ASSIGN_OR_RETURN(std::optional<std::string> by_id, device_with_id(*row.id));
    if (by_id) return by_id;
  }
  return device_with_hostname(row.hostname);
}

// No matching row comes back as none, while a failed query stays an error; the callers rely on
// telling the two apart.
Result<std::optional<std::string>> DeviceUpsert::device_with_id(const std::string& id) {
  return with_inventory_db_error(optional_row(query_single_text_param(find_by_id_, {id})));
}

Result<std::optional<std::string>> DeviceUpsert::device_with_hostname(const std::string& hostname) {
  return with_inventory_db_error(optional_row(query_single_text_param(find_by_hostname_, {hostname})));
}

// Host names that differ only in punctuation (sw1.dc1, sw1-dc1) give the same slug: the later
// device takes the first free of slug, slug-2 ... slug-1000.
Result<std::string> DeviceUpsert::free_device_id(const std::string& hostname) {
  // A candidate counts as taken when a device has it as its id. A failed lookup is returned as an
  // error, not read as a free id.
  return find_free_identifier(
      slugify_id(hostname),
      [this](const std::string& candidate) -> Result<bool> {
        ASSIGN_OR_RETURN(const std::optional<std::string> holder, device_with_id(candidate));
        return holder.has_value();
      },
      kDeviceIdsExhausted);
}

// Matches, checks, then writes. Each early return leaves the later steps undone.
Result<bool> DeviceUpsert::import_row(const PreparedDeviceRow& row) {
  ASSIGN_OR_RETURN(std::optional<std::string> found, find_device_id(row));
  if (found) {
    // The match was by id: the host name it is given may be another device's.
    ASSIGN_OR_RETURN(const std::optional<std::string> holder, device_with_hostname(row.hostname));
    // A holder equal to the match is the device itself, so saving it under its own host name
    // passes. Giving device a the name core-r1 while r1 holds that name is refused.
    if (holder && *holder != *found) return make_error(hostname_taken_error(row.hostname));
  }
  // Runs after the host name check, so a row refused there leaves no placeholder credential
  // behind.
  if (row.credential_id) {
    RETURN_IF_ERROR(with_inventory_db_error(execute_statement(ensure_credential_, {*row.credential_id})));
  }
  if (found) {
    // Uses the id that was found, not the row's own: a row with the unknown id zz and the host
    // name core-r1 must update r1.
    RETURN_IF_ERROR(with_inventory_db_error(execute_statement(update_, device_params(*found, row))));
    return false;
  }
  // A given id that matched no device is free.
  ASSIGN_OR_RETURN(const std::string new_id, row.id ? Result<std::string>(*row.id)
                                                    : free_device_id(row.hostname));
  RETURN_IF_ERROR(with_inventory_db_error(execute_statement(insert_, device_params(new_id, row))));
  return true;
}

std::string hostname_taken_error(std::string_view hostname) {
  return "Device hostname " + std::string(hostname) + " is already used by another device.";
}

Result<std::optional<std::string>> inventory_find_device_id(SqliteConnection& connection,
                                                            const PreparedDeviceRow& row) {
  ASSIGN_OR_RETURN(DeviceUpsert upsert, DeviceUpsert::prepare(connection));
  return upsert.find_device_id(row);
}

Result<bool> inventory_import_device_row(SqliteConnection& connection,
                                         const PreparedDeviceRow& row) {
  ASSIGN_OR_RETURN(DeviceUpsert upsert, DeviceUpsert::prepare(connection));
  return upsert.import_row(row);
}

}  // namespace halvion
