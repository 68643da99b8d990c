/*
 * Opens SSH terminals in three ways: with a stored credential for a device, with a login typed for
 * a device, or with a profile that names its own host. Each command first collects login, address,
 * port and trusted fingerprint in run_blocking, which closes the database before any network step.
 * ssh_open_session then builds the connect request and gives open_terminal_session a function that
 * opens the connection. The fingerprint is always looked up under the very address and port that
 * are dialled, so a change to how the port is chosen must reach both.
 */
#include "terminal/ssh_connect_commands.h"

#include <memory>
#include <utility>

#include "base/unicode_text.h"
#include "inventory/device_queries.h"
#include "inventory/legacy_lab_profile.h"
#include "inventory/ssh_login_resolution.h"
#include "store/db_error.h"
#include "store/device_rows.h"
#include "store/inventory_database.h"
#include "terminal/address_text.h"
#include "terminal/session_task.h"
#include "terminal/ssh_client_config.h"
#include "terminal/ssh_connection.h"
#include "terminal/ssh_effective_port.h"
#include "terminal/ssh_host_key_store.h"
#include "terminal/ssh_transport.h"

namespace halvion {
namespace {

// Everything a connect needs before its network steps, read with the database open.
struct SshLogin {
  // A profile's target has no hostname; only the device commands fill it in and show it.
  SshTarget target;
  std::string username;
  SecretString password;
  // Filled in after the blocking read by the credential command; when empty, the request keeps its
  // default size.
  std::optional<TerminalSize> terminal;
};

// "... as admin" with hostname "core1" becomes "... as admin (core1)".
std::string with_hostname(std::string message, const std::string& hostname) {
  return std::move(message) + " (" + hostname + ")";
}

// The device's row checked for SSH, then its target under the port `choose_port` picks from
// the stored one. The database is closed when this returns.
Result<SshTarget> load_device_target(const ApplicationHandle& app, std::string_view device_id,
                                     std::uint16_t (*choose_port)(std::uint16_t, std::uint16_t),
                                     std::uint16_t login_port) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  ASSIGN_OR_RETURN(SshDeviceConnection device, ssh_device_load(connection, device_id));
  // Checked before the target is loaded, so a device set to another protocol gets this answer and
  // no fingerprint lookup.
  if (device.connection_protocol != "ssh") return make_error(kDeviceProtocolNotSsh);
  // The device's stored port goes first and the login's second. The port picked here is used for
  // the fingerprint lookup as well as for the connection.
  return ssh_device_target_load(connection, device_id,
                                choose_port(device.connection_port, login_port));
}

// Has the signature load_device_target expects and ignores the login's port.
std::uint16_t stored_port(std::uint16_t device_port, std::uint16_t) { return device_port; }

// Taken by reference: the caller's frame outlives the call, and a prvalue aggregate handed
// to a coroutine by value is not moved reliably by g++ 12.
Task<Result<TerminalMessageEvent>> open_with_hostname(const ApplicationHandle& app,
                                                      SshLogin& login) {
  // User name and password are moved out of `login` here, so it must not be used for a second
  // attempt. The target is only copied from, because its hostname is needed afterwards.
  Result<TerminalMessageEvent> opened =
      co_await ssh_open_session(app, login.target.management_ip, login.target.port,
                                std::move(login.username), std::move(login.password),
                                login.target.trusted_fingerprint, login.terminal);
  // Only a success names the device; an error text passes through unchanged.
  if (opened.ok()) opened->message = with_hostname(opened->message, login.target.hostname);
  co_return opened;
}

}  // namespace

Result<SshTarget> ssh_device_target_load(SqliteConnection& connection, std::string_view device_id,
                                         std::uint16_t port) {
  RowResult<DeviceAddress> address = query_device_address(connection, device_id);
  // Asked before ok(), so that a missing device gets its own message instead of a database error.
  if (address.is_no_row()) return make_error(kDeviceNotFound);
  if (!address.ok()) return inventory_db_error(std::move(address).take_error());
  SshTarget target;
  target.hostname = std::move(address->hostname);
  target.management_ip = std::move(address->management_ip);
  target.port = port;
  // The key is address and port together: the same device on another port is looked up separately.
  ASSIGN_OR_RETURN(target.trusted_fingerprint,
                   ssh_host_key_lookup(connection, target.management_ip, port));
  return target;
}

// Everything is taken by value, because a coroutine's parameters must survive its suspensions:
// host, port and user name are read again for the reply after the connection is open.
Task<Result<TerminalMessageEvent>> ssh_open_session(ApplicationHandle app, std::string host,
                                                    std::uint16_t port, std::string username,
                                                    SecretString password,
                                                    std::optional<SshHostKeyFingerprint> expected,
                                                    std::optional<TerminalSize> terminal) {
  SshConnectRequest request;
  if (terminal) request.terminal = *terminal;
  // Host and user name are copied, not moved, since the reply's message still needs them.
  request.host = host;
  request.port = port;
  request.username = username;
  request.password = std::move(password);
  request.expected_fingerprint = expected;
  request.config = build_ssh_client_config();
  // The lambda is itself a coroutine and refers to `request`, so both it and the request are named
  // locals of this frame, which stays alive until the co_await below has finished. It gives the
  // request away when it runs, so it serves for one attempt only.
  const OpenSessionTransport open =
      [&request](asio::any_io_executor executor) -> Task<Result<std::unique_ptr<SessionTransport>>> {
    Result<SshConnection> connection = co_await ssh_connection_open(executor, std::move(request));
    // The connect's error goes back as it is; open_terminal_session removes the slot before
    // passing it on.
    if (!connection.ok()) co_return std::move(connection).take_error();
    co_return std::make_unique<SshTransport>(std::move(connection).value());
  };
  Result<std::string> session_id = co_await open_terminal_session(app, open);
  if (!session_id.ok()) {
    // open_terminal_session can fail before it calls `open`, for instance when the session id is
    // already active; the password is then still in the request and is wiped here.
    request.password.wipe();
    co_return std::move(session_id).take_error();
  }
  TerminalMessageEvent reply;
  reply.session_id = std::move(session_id).value();
  reply.message = "SSH shell opened on " + address_with_port(host, port) + " as " + username;
  co_return reply;
}

Task<Result<TerminalMessageEvent>> ssh_connect_credential(std::string credential_id,
                                                          std::string device_id,
                                                          std::optional<std::uint32_t> cols,
                                                          std::optional<std::uint32_t> rows,
                                                          ApplicationHandle app) {
  // The login first: a credential without a usable login fails before the device is read.
  Result<SshLogin> login = co_await app.runtime().run_blocking([&]() -> Result<SshLogin> {
    ASSIGN_OR_RETURN(ResolvedSshCredential credential,
                     resolve_ssh_credential(app.credentials(), credential_id));
    // Here the login has a port of its own, so effective_ssh_port decides between it and the
    // device's.
    ASSIGN_OR_RETURN(SshTarget target,
                     load_device_target(app, device_id, effective_ssh_port, credential.port));
    return SshLogin{std::move(target), std::move(credential.username),
                    std::move(credential.password), std::nullopt};
  });
  // The lambda above captures by reference, which holds because this frame waits for it to finish.
  if (!login.ok()) co_return std::move(login).take_error();
  login->terminal = terminal_size_from(cols, rows);
  co_return co_await open_with_hostname(app, *login);
}

// Uses the typed login for this one connection, on the device's stored port. Each early return
// wipes the password first, as it has not been handed on yet.
Task<Result<TerminalMessageEvent>> ssh_connect_transient(std::string device_id,
                                                         std::string username,
                                                         SecretString password,
                                                         std::optional<std::uint32_t> cols,
                                                         std::optional<std::uint32_t> rows,
                                                         ApplicationHandle app) {
  // "  admin " logs in as "admin", and a name of nothing but whitespace counts as missing. This is
  // checked before the database is opened. The password is left exactly as typed.
  std::string trimmed(trim_unicode_whitespace(username));
  if (trimmed.empty()) {
    password.wipe();
    co_return make_error(kSshUsernameRequired);
  }
  // The 0 is only a placeholder, since stored_port ignores its second argument.
  Result<SshTarget> target = co_await app.runtime().run_blocking(
      [&] { return load_device_target(app, device_id, stored_port, 0); });
  if (!target.ok()) {
    password.wipe();
    co_return std::move(target).take_error();
  }
  SshLogin login{std::move(target).value(), std::move(trimmed), std::move(password),
                 terminal_size_from(cols, rows)};
  co_return co_await open_with_hostname(app, login);
}

// Reads no device row: the host comes from the profile id and the port from the credential. The
// reply therefore carries no hostname, and the terminal starts at the request's default size.
Task<Result<TerminalMessageEvent>> ssh_connect_profile(std::string profile_id,
                                                       ApplicationHandle app) {
  Result<SshLogin> login = co_await app.runtime().run_blocking([&]() -> Result<SshLogin> {
    ASSIGN_OR_RETURN(ResolvedSshCredential credential,
                     resolve_ssh_credential(app.credentials(), profile_id));
    ASSIGN_OR_RETURN(std::string host, legacy_ssh_profile_host(profile_id));
    // Opened only after credential and host are known, and needed just for the fingerprint.
    ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
    SshTarget target;
    target.management_ip = std::move(host);
    target.port = credential.port;
    ASSIGN_OR_RETURN(target.trusted_fingerprint,
                     ssh_host_key_lookup(connection, target.management_ip, target.port));
    return SshLogin{std::move(target), std::move(credential.username),
                    std::move(credential.password), std::nullopt};
  });
  if (!login.ok()) co_return std::move(login).take_error();
  // `login` stays in this frame while the strings are moved out of it; no terminal size is passed,
  // so the declared default applies.
  SshLogin& found = *login;
  co_return co_await ssh_open_session(app, found.target.management_ip, found.target.port,
                                      std::move(found.username), std::move(found.password),
                                      found.target.trusted_fingerprint);
}

// Ties each command name to its function. The arguments are listed in the order of the function's
// parameters, with the application handle last, so a changed signature needs the same change here.
CommandRows ssh_connect_command_rows() {
  CommandRows rows;
  rows.push_back(async_command("ssh_connect_credential", ssh_connect_credential,
                               arg<std::string>("credentialId"), arg<std::string>("deviceId"),
                               arg<std::optional<std::uint32_t>>("cols"),
                               arg<std::optional<std::uint32_t>>("rows"), app_param));
  // The password is declared as SecretString, the type the function takes, so it is not handled
  // here as a plain string.
  rows.push_back(async_command("ssh_connect_transient", ssh_connect_transient,
                               arg<std::string>("deviceId"), arg<std::string>("username"),
                               arg<SecretString>("password"),
                               arg<std::optional<std::uint32_t>>("cols"),
                               arg<std::optional<std::uint32_t>>("rows"), app_param));
  rows.push_back(async_command("ssh_connect_profile", ssh_connect_profile,
                               arg<std::string>("profileId"), app_param));
  return rows;
}

}  // namespace halvion
