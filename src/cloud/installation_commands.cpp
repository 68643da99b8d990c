/*
 * Shows the installation's cloud status, changes the back end's URL and ends the installation's
 * link, as commands on the application handle. Each opens a database connection of its own, and
 * the two that change something do so under the installation secret's mutex. They answer with the
 * status loaded again after the change, so the caller sees what is stored. The rows at the end tie
 * each function to its command name and the source of its arguments.
 */
#include "cloud/installation_commands.h"

#include <mutex>
#include <string>

#include "cloud/backend_url.h"
#include "cloud/installation_secret.h"
#include "cloud/installation_status.h"
#include "store/inventory_database.h"
#include "store/settings.h"

namespace halvion {
namespace {

// Under the secret's lock: the URL in effect compared with the new one, the link ended when
// it changes, the new URL stored.
Status change_backend_url(SqliteConnection& connection, CredentialStore& store,
                          const std::string& url) {
  // Held from the read to the store, so that no other holder of the mutex can make or end a link
  // between the comparison and the new URL.
  std::lock_guard<std::mutex> lock(cloud_installation_secret_mutex());
  ASSIGN_OR_RETURN(const std::string in_effect, read_cloud_backend_url(connection));
  // Setting the URL already in effect keeps the link.
  if (in_effect != url) {
    ASSIGN_OR_RETURN(const bool linked, cloud_installation_secret_exists(store));
    // Ended before the new URL is stored: if this fails, the function returns with the old URL in
    // place, and the old link never stands beside a new back end.
    if (linked) RETURN_IF_ERROR(end_cloud_installation_link(connection, store));
  }
  return store_cloud_backend_url(connection, url);
}

}  // namespace

Result<CloudInstallationStatus> cloud_installation_status(const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return cloud_installation_status_load(connection, app.credentials());
}

Result<CloudInstallationStatus> cloud_config_get(const ApplicationHandle& app) {
  return cloud_installation_status(app);
}

Result<CloudInstallationStatus> cloud_config_set(const CloudBackendConfigRequest& request,
                                                 const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The normalized form is what is compared and stored. A URL that is refused returns here, before
  // the link or the setting is touched.
  ASSIGN_OR_RETURN(const std::string url, normalize_cloud_backend_url(request.backend_url));
  RETURN_IF_ERROR(change_backend_url(connection, app.credentials(), url));
  return cloud_installation_status_load(connection, app.credentials());
}

Result<CloudInstallationStatus> cloud_installation_disconnect(const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  {
    // The block gives the mutex back before the status is loaded, as cloud_config_set does by
    // locking inside its helper.
    std::lock_guard<std::mutex> lock(cloud_installation_secret_mutex());
    RETURN_IF_ERROR(end_cloud_installation_link(connection, app.credentials()));
  }
  return cloud_installation_status_load(connection, app.credentials());
}

CommandRows cloud_installation_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("cloud_installation_status", cloud_installation_status, app_param));
  rows.push_back(sync_command("cloud_config_get", cloud_config_get, app_param));
  // The argument sources stand in the order of the function's parameters: the request first, then
  // the application.
  rows.push_back(sync_command("cloud_config_set", cloud_config_set,
                              arg<CloudBackendConfigRequest>("request"), app_param));
  rows.push_back(sync_command("cloud_installation_disconnect", cloud_installation_disconnect,
                              app_param));
  return rows;
}

}  // namespace halvion
