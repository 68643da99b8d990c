// The installation secret in the credential store: the entry "Ferrow/cloud/installation"
// holding the back end's token with its installation and user records, and the one lock
// under which every read-modify-write of it runs.
#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/credential_store.h"
#include "records/cloud_records.h"

namespace halvion {

// Held, never across a request, by every command that decides on the stored secret and then
// changes it (disconnect, a new back-end URL, pairing, refresh, a completed authorization),
// so that one of them never undoes another's newer token. The calls below block on the
// store; take the lock on the thread that makes them.
std::mutex& cloud_installation_secret_mutex();

// None when nothing is stored; "Stored credential payload is invalid: ..." and the store's
// failure texts otherwise.
Result<std::optional<CloudInstallationSecret>> read_cloud_installation_secret(
    CredentialStore& store);

// Creates or replaces the entry.
Status write_cloud_installation_secret(CredentialStore& store,
                                       const CloudInstallationSecret& secret);

// A missing entry counts as deleted.
Status delete_cloud_installation_secret(CredentialStore& store);

// Whether an entry exists at all, a damaged one included.
Result<bool> cloud_installation_secret_exists(CredentialStore& store);

}  // namespace halvion
