/*
 * Reads and writes the cloud's local state: the inventory database, opened anew by each step that
 * needs it, and the credential store reached through the application handle. The first failure
 * ends a step, so its caller gets a complete result or that one error. The plain functions block
 * the thread that calls them. The two coroutines wrap such work in a lambda and await it on the
 * blocking pool.
 */
#include "cloud/command_steps.h"

#include <mutex>
#include <utility>

#include "cloud/installation_secret.h"
#include "cloud/installation_status.h"
#include "store/inventory_database.h"
#include "store/settings.h"

namespace halvion {

Result<std::string> open_and_read_backend_url(const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return read_cloud_backend_url(connection);
}

Result<TokenedCommandStart> open_secret_and_backend_url(const ApplicationHandle& app,
                                                        std::string_view missing_secret) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  ASSIGN_OR_RETURN(std::optional<CloudInstallationSecret> secret,
                   read_cloud_installation_secret(app.credentials()));
  // A successful read can still find no secret. This check precedes the URL read, so the caller's
  // text wins over a URL failure.
  if (!secret) return make_error(std::string(missing_secret));
  ASSIGN_OR_RETURN(std::string base_url, read_cloud_backend_url(connection));
  return TokenedCommandStart{std::move(connection), std::move(*secret), std::move(base_url)};
}

Task<Error> discard_if_rejected(const ApplicationHandle& app, const CloudRequestError& error,
                                const std::string& token) {
  // Captures references to the caller's objects, which must therefore outlive the awaited task.
  auto discard = [&] {
    return discard_rejected_installation_secret(app.credentials(), error, token);
  };
  co_return co_await app.runtime().run_blocking(discard);
}

Status store_new_installation_secret(const ApplicationHandle& app,
                                     const CloudInstallationSecret& secret) {
  std::lock_guard<std::mutex> lock(cloud_installation_secret_mutex());
  // Written before the marking, so a failed write leaves the sessions unmarked.
  RETURN_IF_ERROR(write_cloud_installation_secret(app.credentials(), secret));
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return work_sessions_mark_reauthorization_required(connection);
}

Result<CloudInstallationStatus> load_installation_status(const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return cloud_installation_status_load(connection, app.credentials());
}

Task<Result<CloudInstallationStatus>> answer_installation_status(ApplicationHandle app) {
  // `app` is a by-value parameter kept in the coroutine frame, so this reference stays valid while
  // the task is suspended.
  auto load = [&app] { return load_installation_status(app); };
  co_return co_await app.runtime().run_blocking(load);
}

CloudInstallationSecret installation_secret_from(CloudCompleteInstallationResponse reply) {
  CloudInstallationSecret secret;
  secret.access_token = std::move(reply.access_token);
  secret.installation = std::move(reply.installation);
  secret.user = std::move(reply.user);
  return secret;
}

}  // namespace halvion
