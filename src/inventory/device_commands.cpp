/*
 * Runs the page's device commands as SQL on the inventory database and binds them to their command
 * names. Changes to one existing device go through change_one_device, which turns "no row matched"
 * into the not-found error. A save instead spans several statements, so it holds one write
 * transaction from the match to the commit and reads the row back afterwards. Failures of SQL
 * statements pass through with_inventory_db_error on their way out.
 */
#include "inventory/device_commands.h"

#include <string_view>

#include "base/unicode_text.h"
#include "inventory/credential_existence.h"
#include "inventory/device_queries.h"
#include "inventory/device_save_row.h"
#include "inventory/device_upsert.h"
#include "records/engine/record.h"
#include "records/json/json_writer.h"
#include "store/db_error.h"
#include "store/device_rows.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/schema_upgrade.h"
#include "store/sql_transaction.h"

namespace halvion {
namespace {

// Runs an UPDATE or DELETE of one device; no row changed means the device is not there.
Status change_one_device(SqliteConnection& connection, std::string_view sql,
                         const SqlParams& params) {
  // SQLite counts a row that the WHERE clause matched as changed even when the new values equal
  // the old ones, so setting a flag twice still counts 1 and succeeds.
  ASSIGN_OR_RETURN(const std::int64_t changed,
                   with_inventory_db_error(execute_sql(connection, sql, params)));
  if (changed == 0) return make_error(kDeviceNotFound);
  return ok_status();
}

}  // namespace

Result<CompactJsonList> inventory_list_devices(const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  CompactJsonList list{make_json_buffer()};
  list.text += '[';
  bool first = true;
  RETURN_IF_ERROR(with_inventory_db_error(
      for_each_device_row(connection, [&](const InventoryDeviceRowView& device) -> Status {
        // The comma goes before each row except the first, so no devices give "[]" and two give
        // "[{...},{...}]" with no trailing comma.
        if (!first) list.text += ',';
        first = false;
        append_record_compact(list.text, device);
        return ok_status();
      })));
  list.text += ']';
  return list;
}

Result<InventoryDeviceRecord> inventory_save_device(const InventoryDeviceSaveRequest& device,
                                                    const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // Prepared before the transaction begins, so a request refused here, such as one with a blank
  // host name, never takes the write lock.
  ASSIGN_OR_RETURN(const PreparedDeviceRow row, prepare_device_save_row(device));
  // The write lock first: the match, the free id and the write read one state of the file,
  // and another program's save cannot slip in between.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(SqlTransaction::begin(connection, TransactionMode::immediate)));
  // An error here or in the lookup below returns before commit(), so nothing of the save is kept.
  RETURN_IF_ERROR(inventory_import_device_row(connection, row));
  // Found again the way the upsert found it, so the answer is the row the write went to.
  ASSIGN_OR_RETURN(const std::optional<std::string> id, inventory_find_device_id(connection, row));
  if (!id) return make_error("Device was not saved.");
  RETURN_IF_ERROR(with_inventory_db_error(transaction.commit()));
  // Read after the commit, when the write lock is gone: another program may already have deleted
  // the row, and that is answered as device not found.
  RowResult<InventoryDeviceRecord> stored = query_device_row(connection, *id);
  if (stored.is_no_row()) return make_error(kDeviceNotFound);
  return with_inventory_db_error(std::move(stored).to_result());
}

Status inventory_delete_device(const std::string& device_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return change_one_device(connection, "DELETE FROM devices WHERE id = ?1", {device_id});
}

Result<std::uint64_t> inventory_clear_devices(const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // A DELETE without WHERE still reports how many rows it removed: 3 for three devices, 0 for an
  // empty table, which is a success here and not a missing device.
  ASSIGN_OR_RETURN(const std::int64_t deleted,
                   with_inventory_db_error(execute_sql(connection, "DELETE FROM devices", {})));
  RETURN_IF_ERROR(mark_inventory_seeded(connection));
  return static_cast<std::uint64_t>(deleted);
}

Status inventory_set_device_favorite(const std::string& device_id, bool favorite,
                                     const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The values are listed in the order of the placeholders: the flag as 1 or 0 for ?1, then the id
  // for ?2.
  return change_one_device(
      connection,
      "UPDATE devices SET favorite = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
      {favorite ? 1 : 0, device_id});
}

Status inventory_mark_device_recent(const std::string& device_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return change_one_device(
      connection, "UPDATE devices SET recent = 1, updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
      {device_id});
}

Status inventory_set_device_credential(const std::string& device_id,
                                       const std::optional<std::string>& credential_id,
                                       const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // An absent id, "" and "  " all become an empty view, while " ask-at-connect " becomes
  // "ask-at-connect", the form that is both looked up and stored.
  const std::string_view kept =
      credential_id ? trim_unicode_whitespace(*credential_id) : std::string_view();
  // Checked before the UPDATE, so an unknown credential leaves the device row as it was. It also
  // means that when both ids are unknown, the credential error is the one answered.
  if (!kept.empty()) RETURN_IF_ERROR(credential_ensure_exists(connection, kept));
  // "No credential" is stored as SQL NULL, not as an empty text.
  const SqlParam credential = kept.empty() ? SqlParam(nullptr) : SqlParam(kept);
  return change_one_device(
      connection,
      "UPDATE devices SET credential_id = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
      {credential, device_id});
}

// The quoted names are what the page sends, so renaming one breaks its callers. The arg entries
// follow the parameter order of each handler, with app_param last because the handlers take the
// application handle last.
CommandRows device_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("inventory_list_devices", inventory_list_devices, app_param));
  rows.push_back(sync_command("inventory_save_device", inventory_save_device,
                              arg<InventoryDeviceSaveRequest>("device"), app_param));
  rows.push_back(sync_command("inventory_delete_device", inventory_delete_device,
                              arg<std::string>("deviceId"), app_param));
  rows.push_back(sync_command("inventory_clear_devices", inventory_clear_devices, app_param));
  rows.push_back(sync_command("inventory_set_device_favorite", inventory_set_device_favorite,
                              arg<std::string>("deviceId"), arg<bool>("favorite"), app_param));
  rows.push_back(sync_command("inventory_mark_device_recent", inventory_mark_device_recent,
                              arg<std::string>("deviceId"), app_param));
  // The optional type lets the page send null or leave the key out; both reach the handler as no
  // value and clear the credential.
  rows.push_back(sync_command("inventory_set_device_credential", inventory_set_device_credential,
                              arg<std::string>("deviceId"),
                              arg<std::optional<std::string>>("credentialId"), app_param));
  return rows;
}

}  // namespace halvion
