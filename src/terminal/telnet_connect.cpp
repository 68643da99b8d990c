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
#include "terminal/session_registry.h"
#include "terminal/tcp_connect.h"
#include "terminal/telnet_session_task.h"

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
  if (row.is_no_row()) return make_error(kDeviceNotFound);
  if (!row.ok()) return inventory_db_error(std::move(row).take_error());
  DeviceConnectionTarget found = std::move(row).value();
  if (found.connection_protocol != "telnet") return make_error(kNotTelnetDevice);
  return TelnetTarget{std::move(found.hostname), std::move(found.management_ip),
                      found.connection_port};
}

Task<Result<TerminalMessageEvent>> telnet_connect_device(std::string device_id,
                                                         ApplicationHandle app) {
  // Named locals, not temporaries, around each co_await: g++ 12 mishandles class temporaries
  // inside a co_await expression.
  const AppPathResolver& paths = app.paths();
  auto load = [&paths, &device_id] { return load_target(paths, device_id); };
  Result<TelnetTarget> loaded = co_await app.runtime().run_blocking(load);
  if (!loaded.ok()) co_return std::move(loaded).take_error();
  const TelnetTarget target = std::move(loaded).value();

  AppState& state = app.state();
  const std::string session_id = co_await allocate_terminal_session_id(state);
  Status registered = register_terminal_session(state, session_id);
  if (!registered.ok()) co_return std::move(registered).take_error();

  // The socket waits on the worker of its session id, where its task runs.
  const asio::any_io_executor executor = app.runtime().executor_for(session_id);
  Result<tcp::socket> connected = co_await connect_tcp_within(
      executor, target.management_ip, target.port, kConnectTimeLimits.tcp_connect);
  if (!connected.ok()) {
    ssh_session_remove(state, session_id);
    co_return make_error("Telnet connect error: " + connected.error());
  }
  tcp::socket socket = std::move(connected).value();

  auto session = std::make_shared<TerminalSession>();
  Status marked = mark_terminal_session_connected(state, session_id, session);
  if (!marked.ok()) co_return std::move(marked).take_error();  // the socket closes here

  spawn_telnet_session_task(app, session_id, std::move(socket), std::move(session));
  co_return TerminalMessageEvent{session_id, "Telnet session opened on " +
                                                 address_with_port(target.management_ip,
                                                                   target.port) +
                                                 " (" + target.hostname + ")"};
}

CommandRows telnet_command_rows() {
  CommandRows rows;
  rows.push_back(async_command("telnet_connect_device", telnet_connect_device,
                               arg<std::string>("deviceId"), app_param));
  return rows;
}

}  // namespace halvion
