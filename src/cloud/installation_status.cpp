/*
 * Joins the URL from the settings with the secret from the credential store into one status, and
 * undoes the link across the same two places.
 */
#include "cloud/installation_status.h"

#include <utility>

#include "base/secret_string.h"
#include "cloud/installation_secret.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/settings.h"

namespace halvion {

Result<CloudInstallationStatus> cloud_installation_status_load(SqliteConnection& connection,
                                                               CredentialStore& store) {
  CloudInstallationStatus status;
  ASSIGN_OR_RETURN(status.backend_url, read_cloud_backend_url(connection));
  ASSIGN_OR_RETURN(std::optional<CloudInstallationSecret> secret,
                   read_cloud_installation_secret(store));
  if (!secret) {
    status.state = "disconnected";
    return status;
  }
  // The page gets the installation and user records but not the token, so its text is wiped before
  // the rest is moved out.
  wipe_text(secret->access_token);
  status.paired = true;
  status.installation = std::move(secret->installation);
  status.user = std::move(secret->user);
  status.state = "paired";
  return status;
}

Status work_sessions_mark_reauthorization_required(SqliteConnection& connection) {
  // IS NOT NULL also matches an empty id.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "UPDATE work_sessions SET sync_enabled = 0, cloud_sync_status = 'reauthorization_required', "
      "updated_at = CURRENT_TIMESTAMP WHERE backend_work_session_id IS NOT NULL",
      {})));
  return ok_status();
}

Status end_cloud_installation_link(SqliteConnection& connection, CredentialStore& store) {
  // Marking first means a failure here returns with the secret intact, so the whole step can be
  // repeated.
  RETURN_IF_ERROR(work_sessions_mark_reauthorization_required(connection));
  return delete_cloud_installation_secret(store);
}

}  // namespace halvion
