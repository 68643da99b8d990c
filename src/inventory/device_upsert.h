// The one insert-or-update of a device, shared by a save from the editor and every row of a
// CSV import, so that both follow the same matching and id rules:
//   - a device is matched by its id when the row names one that exists, else by its exact
//     host name; the matched device is updated and keeps its id, favorite and recent flags
//     and health columns;
//   - no match inserts a new device under the row's id, or, when it has none, the slug of its
//     host name, or the first of slug-2 ... slug-1000 that no device holds;
//   - a device matched by id may not take another device's host name;
//   - a credential id the row names is created as a placeholder credential first, so that
//     the device's foreign key holds; an existing credential is left as it is.
// The statements run one after another without a transaction of their own: an import wraps
// them in its own. Database failures read "Inventory database error: {e}"; the two refusals
// read hostname_taken_error and kDeviceIdsExhausted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "inventory/prepared_device_row.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_statement.h"

namespace halvion {

inline constexpr char kDeviceIdsExhausted[] = "Could not generate a unique device id.";

// "Device hostname {hostname} is already used by another device."
std::string hostname_taken_error(std::string_view hostname);

// The statements of the upsert prepared once on one connection, for callers that write many
// rows (an import); the connection must outlive them.
class DeviceUpsert {
 public:
  static Result<DeviceUpsert> prepare(SqliteConnection& connection);

  // The id of the device the row matches (by id, then by host name), or none.
  Result<std::optional<std::string>> find_device_id(const PreparedDeviceRow& row);
  // True when the row was inserted as a new device, false when it updated one.
  Result<bool> import_row(const PreparedDeviceRow& row);

 private:
  Result<std::optional<std::string>> device_with_id(const std::string& id);
  Result<std::optional<std::string>> device_with_hostname(const std::string& hostname);
  Result<std::string> free_device_id(const std::string& hostname);

  DeviceUpsert(SqliteStatement ensure_credential, SqliteStatement find_by_id,
               SqliteStatement find_by_hostname, SqliteStatement update, SqliteStatement insert)
      : ensure_credential_(std::move(ensure_credential)), find_by_id_(std::move(find_by_id)),
        find_by_hostname_(std::move(find_by_hostname)), update_(std::move(update)),
        insert_(std::move(insert)) {}

  SqliteStatement ensure_credential_;
  SqliteStatement find_by_id_;
  SqliteStatement find_by_hostname_;
  SqliteStatement update_;
  SqliteStatement insert_;
};

// One row on its own (a save from the editor): the statements are prepared for this call.
Result<std::optional<std::string>> inventory_find_device_id(SqliteConnection& connection,
                                                            const PreparedDeviceRow& row);
Result<bool> inventory_import_device_row(SqliteConnection& connection,
                                         const PreparedDeviceRow& row);

}  // namespace halvion
