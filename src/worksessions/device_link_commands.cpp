/*
 * Links inventory devices to Work Sessions and unlinks them, through two commands of the same
 * shape. Each call opens its own connection and asks the writability guard before it touches a
 * link, then writes and answers the Work Session loaded afresh, so the caller sees its links after
 * the change. Linking looks the device up first, because the link row keeps its own copy of the
 * host name and address; unlinking goes by the link row alone. Between calls the state lives only
 * in the database.
 */
#include "worksessions/device_link_commands.h"

#include "base/unicode_text.h"
#include "inventory/device_queries.h"
#include "store/db_error.h"
#include "store/device_rows.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "worksessions/work_session_guards.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

// The two writes of a link, in one transaction: the device's other open links in the Work
// Session closed, then this link opened or refreshed (host name and address copied anew,
// unlinked_at cleared, linked_at now). A failure leaves the links as they were.
Status open_work_session_link(SqliteConnection& connection, std::string_view work_session_id,
                              std::string_view device_id, std::string_view terminal_session_id,
                              std::string_view hostname, std::string_view management_ip) {
  // Immediate, so that a busy database is waited for before either write, and a failed
  // upsert cannot leave the device's other links closed with no open one.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::immediate)));
  // The `<>` spares the link about to be written, since the upsert below sets its stamps itself.
  // With T1 open and T2 being linked, T1 is closed here; linking T1 again closes nothing.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "UPDATE work_session_links SET unlinked_at = CURRENT_TIMESTAMP "
      "WHERE work_session_id = ?1 AND device_id = ?2 AND terminal_session_id <> ?3 "
      "AND unlinked_at IS NULL",
      {work_session_id, device_id, terminal_session_id})));
  // The conflict target needs a unique key over exactly these three columns. A row closed earlier
  // is reopened by it instead of being joined by a second one.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "INSERT INTO work_session_links "
      "(work_session_id, device_id, hostname, management_ip, terminal_session_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT(work_session_id, device_id, terminal_session_id) DO UPDATE SET "
      "hostname = excluded.hostname, management_ip = excluded.management_ip, "
      "unlinked_at = NULL, linked_at = CURRENT_TIMESTAMP",
      {work_session_id, device_id, hostname, management_ip, terminal_session_id})));
  return with_inventory_db_error(transaction.commit());
}

}  // namespace

Result<WorkSessionRecord> work_session_link_device(
    const std::string& work_session_id, const std::string& device_id,
    const std::optional<std::string>& terminal_session_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // Asked before the device lookup, so a Completed Work Session answers that it is read-only even
  // when the device is unknown too.
  RETURN_IF_ERROR(work_session_ensure_writable(connection, work_session_id));
  RowResult<DeviceAddress> device = query_device_address(connection, device_id);
  if (device.is_no_row()) return make_error(kDeviceNotFound);
  if (!device.ok()) return inventory_db_error(std::move(device).take_error());
  // No id and an id of blanks both become the empty text, so they share one row per device. The
  // view points into the argument, which outlives its use.
  const std::string_view terminal =
      terminal_session_id ? trim_unicode_whitespace(*terminal_session_id) : std::string_view();
  RETURN_IF_ERROR(open_work_session_link(connection, work_session_id, device_id, terminal,
                                         device->hostname, device->management_ip));
  return work_session_load(connection, work_session_id);
}

Result<WorkSessionRecord> work_session_unlink_device(
    const std::string& work_session_id, const std::string& device_id,
    const std::optional<std::string>& terminal_session_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  RETURN_IF_ERROR(work_session_ensure_writable(connection, work_session_id));
  // No id becomes the empty text, which is what linking stored for it.
  const std::string_view terminal =
      terminal_session_id ? std::string_view(*terminal_session_id) : std::string_view();
  // The device is not looked up, so a link can be closed after its device has left the inventory.
  // The test for NULL also keeps the time of an earlier unlink from being overwritten.
  ASSIGN_OR_RETURN(const std::int64_t closed,
                   with_inventory_db_error(execute_sql(
                       connection,
                       "UPDATE work_session_links SET unlinked_at = CURRENT_TIMESTAMP "
                       "WHERE work_session_id = ?1 AND device_id = ?2 "
                       "AND terminal_session_id = ?3 AND unlinked_at IS NULL",
                       {work_session_id, device_id, terminal})));
  // Zero changed rows covers a link that never existed and one already closed; both get the same
  // answer.
  if (closed == 0) return make_error("Work Session link not found.");
  return work_session_load(connection, work_session_id);
}

CommandRows device_link_command_rows() {
  CommandRows rows;
  // Both handlers have the same signature, so the pairs have one type and can share a loop. A
  // handler with other parameters needs its own row outside this list.
  for (const auto& [name, handler] :
       {std::pair{"work_session_link_device", &work_session_link_device},
        std::pair{"work_session_unlink_device", &work_session_unlink_device}}) {
    rows.push_back(sync_command(name, handler, arg<std::string>("workSessionId"),
                                arg<std::string>("deviceId"),
                                arg<std::optional<std::string>>("terminalSessionId"), app_param));
  }
  return rows;
}

}  // namespace halvion
