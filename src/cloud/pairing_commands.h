// The installation's own requests: pairing with a code the user brings from the back end
// (no token sent, even with one stored), the refresh of the installation and user records
// with the stored token, and the workspace list. Asynchronous commands.
#pragma once

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "records/cloud_replies.h"
#include "records/cloud_requests.h"
#include "records/cloud_results.h"

namespace halvion {

Task<Result<CloudInstallationStatus>> cloud_installation_pair(CloudPairInstallationRequest request,
                                                              ApplicationHandle app);

// Writes the back end's installation and user into the secret, keeping the token. Written
// only while the stored token is still the one sent: a pairing or authorization that stored
// a newer one meanwhile is never undone.
Task<Result<CloudInstallationStatus>> cloud_installation_refresh(ApplicationHandle app);

// The back end's list as it came (`ok` not checked), with camelCase keys.
Task<Result<CloudWorkspaceListResponse>> cloud_installation_workspaces(ApplicationHandle app);

CommandRows cloud_pairing_command_rows();

}  // namespace halvion
