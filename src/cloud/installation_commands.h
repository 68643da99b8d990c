// The four synchronous commands that show or change the installation's link without asking
// the back end: the status (twice, under two names), a new back-end URL, and disconnecting.
// Each answers `CloudInstallationStatus`.
#pragma once

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/cloud_requests.h"
#include "records/cloud_results.h"

namespace halvion {

Result<CloudInstallationStatus> cloud_installation_status(const ApplicationHandle& app);

// The same answer as cloud_installation_status.
Result<CloudInstallationStatus> cloud_config_get(const ApplicationHandle& app);

// Stores the normalised URL. A URL other than the one in effect ends the link first, as
// disconnecting does, when a secret entry exists (a damaged one too): the token was issued by
// the old back end and must never be sent to the new one. The same URL again keeps it.
Result<CloudInstallationStatus> cloud_config_set(const CloudBackendConfigRequest& request,
                                                 const ApplicationHandle& app);

// Marks the bound Work Sessions, then deletes the secret; sends nothing to the back end and
// leaves an authorization in progress alone.
Result<CloudInstallationStatus> cloud_installation_disconnect(const ApplicationHandle& app);

CommandRows cloud_installation_command_rows();

}  // namespace halvion
