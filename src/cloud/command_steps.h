// Steps the asynchronous cloud commands share. Each blocks (database, credential store) and is
// run by the commands on the runtime's blocking pool; none sends a request.
#pragma once

#include <string>
#include <string_view>

#include "app/application_handle.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "cloud/cloud_request.h"
#include "records/cloud_records.h"
#include "records/cloud_replies.h"
#include "records/cloud_results.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The platform the authorization request names: this build's.
inline constexpr char kCloudPlatform[] = "linux";

// Opens the database and reads the base URL in effect.
Result<std::string> open_and_read_backend_url(const ApplicationHandle& app);

// What a tokened command starts from: its database connection (held until it answers), the
// stored secret and the base URL.
struct TokenedCommandStart {
  SqliteConnection connection;
  CloudInstallationSecret secret;
  std::string base_url;
};

// Opens the database, reads the secret (none: `missing_secret` is the failure), then the URL.
Result<TokenedCommandStart> open_secret_and_backend_url(const ApplicationHandle& app,
                                                        std::string_view missing_secret);

// The discard rule of a failed tokened request (the secret deleted when it still holds the
// rejected `token`), on the blocking pool; answers the failure text.
Task<Error> discard_if_rejected(const ApplicationHandle& app, const CloudRequestError& error,
                                const std::string& token);

// A new token from the back end: the secret written (replacing any other), then the bound Work
// Sessions marked; under the secret's lock. A failed marking leaves the new secret stored.
Status store_new_installation_secret(const ApplicationHandle& app,
                                     const CloudInstallationSecret& secret);

// Opens the database and loads the installation status.
Result<CloudInstallationStatus> load_installation_status(const ApplicationHandle& app);

// The same, on the blocking pool: the last step of most cloud commands.
Task<Result<CloudInstallationStatus>> answer_installation_status(ApplicationHandle app);

// The secret a pairing or an approved authorization stores: the token exactly as received.
CloudInstallationSecret installation_secret_from(CloudCompleteInstallationResponse reply);

}  // namespace halvion
