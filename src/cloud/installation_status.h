// The installation's link to the cloud back end as the page sees it (`CloudInstallationStatus`:
// the base URL in effect and what the stored secret says, never its token), and the marking of
// the Work Sessions bound to the back end whenever the token they were synced with goes away.
#pragma once

#include "base/result.h"
#include "platform/credential_store.h"
#include "records/cloud_results.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The URL first, then the secret; a secret that cannot be read fails the status.
Result<CloudInstallationStatus> cloud_installation_status_load(SqliteConnection& connection,
                                                               CredentialStore& store);

// Every Work Session with a back-end id (of any status, an empty id too) gets sync off and
// 'reauthorization_required'; the binding and trace columns stay.
Status work_sessions_mark_reauthorization_required(SqliteConnection& connection);

// Ends the link as disconnecting does: marks the bound Work Sessions, then deletes the secret.
// A failed marking leaves the secret stored. Call it holding the secret's lock.
Status end_cloud_installation_link(SqliteConnection& connection, CredentialStore& store);

}  // namespace halvion
