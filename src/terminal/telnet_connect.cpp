/*
 * Turns a device id into an open Telnet session in two awaited stages. The first reads the
 * device's row through run_blocking and yields a TelnetTarget. The second hands
 * open_terminal_session a function that connects to that target and wraps the socket in a
 * TelnetTransport. A failure in either stage ends the command with that stage's error, so the
 * success message is built only once a session id exists.
 */
#include "terminal/telnet_connect.h"

#include <asio/ip/tcp.hpp>

#include <memory>
#include <utility>

#include "inventory/device_queries.h"
#include "store/db_error.h"
#include "store/device_rows.h"
#include "store/inventory_database.h"
#include "terminal/address_text.h"
#include "terminal/connect_time_limits.h"
#include "terminal/session_task.h"
#include "terminal/tcp_connect.h"
#include "terminal/telnet_transport.h"

namespace halvion {
namespace {

using asio::ip::tcp;

Result<TelnetTarget> load_target(const AppPathResolver& paths, const std::string& device_id) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(paths));
  return telnet_target_load(connection, device_id);
  // The connection closes here, before anything touches the network.
}

}  // namespace

Result<TelnetTarget> telnet_target_load(SqliteConnection& connection,
                                        std::string_view device_id) {
  RowResult<DeviceConnectionTarget> row = query_device_connection_target(connection, device_id);
  // Asked before the general check so that an unknown id gets its own text; what is left below is
  // reported as a database error.
  if (row.is_no_row()) return make_error(kDeviceNotFound);
  if (!row.ok()) return inventory_db_error(std::move(row).take_error());
  DeviceConnectionTarget found = std::move(row).value();
  // The comparison is exact and case-sensitive: a row holding "Telnet" is refused.
  if (found.connection_protocol != "telnet") return make_error(kNotTelnetDevice);
  return TelnetTarget{std::move(found.hostname), std::move(found.management_ip),
                      found.connection_port};
}

Task<Result<TerminalMessageEvent>> telnet_connect_device(std::string device_id,
                                                         std::optional<std::uint32_t> cols,
                                                         std::optional<std::uint32_t> rows,
                                                         ApplicationHandle app) {
  const std::optional<TerminalSize> window = terminal_size_from(cols, rows);
  // Named locals, not temporaries, around each co_await: g++ 12 mishandles class temporaries
  // inside a co_await expression.
  const AppPathResolver& paths = app.paths();
  // Both captures are references. They stay valid during the wait because device_id is a by-value
  // parameter, kept in the coroutine's frame, and the co_await below keeps that frame alive until
  // the load is done.
  auto load = [&paths, &device_id] { return load_target(paths, device_id); };
  Result<TelnetTarget> loaded = co_await app.runtime().run_blocking(load);
  if (!loaded.ok()) co_return std::move(loaded).take_error();
  const TelnetTarget target = std::move(loaded).value();

  // `target` is captured by reference, so this function may run only while the enclosing coroutine
  // is alive; `window` is copied. Without a usable size `window` is empty, and the transport gets
  // that as it is.
  const OpenSessionTransport open =
      [&target, window](asio::any_io_executor executor) -> Task<Result<std::unique_ptr<SessionTransport>>> {
    Result<tcp::socket> connected = co_await connect_tcp_within(
        executor, target.management_ip, target.port, kConnectTimeLimits.tcp_connect);
    // connect_tcp_within gives the bare reason, so the prefix is added here, once for resolver,
    // connect and timeout failures alike.
    if (!connected.ok()) co_return make_error("Telnet connect error: " + connected.error());
    co_return std::make_unique<TelnetTransport>(std::move(connected).value(), window);
  };
  Result<std::string> session_id = co_await open_terminal_session(app, open);
  if (!session_id.ok()) co_return std::move(session_id).take_error();
  co_return TerminalMessageEvent{std::move(session_id).value(),
                                 "Telnet session opened on " +
                                     address_with_port(target.management_ip, target.port) + " (" +
                                     target.hostname + ")"};
}

// The arg entries stand in the order of telnet_connect_device's parameters, with app_param last
// for the handle; a change to one list needs the same change to the other.
CommandRows telnet_command_rows() {
  CommandRows rows;
  rows.push_back(async_command("telnet_connect_device", telnet_connect_device,
                               arg<std::string>("deviceId"),
                               arg<std::optional<std::uint32_t>>("cols"),
                               arg<std::optional<std::uint32_t>>("rows"), app_param));
  return rows;
}

}  // namespace halvion
