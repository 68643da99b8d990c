// The credential commands of the page that work on the metadata: the list with use counts,
// creating a credential (its id made from the label), renaming it, and deleting one that no
// device uses. Storing a login under a credential is the secret commands' business.
#pragma once

#include <string>
#include <vector>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/credential_records.h"

namespace halvion {

// Every credential, ordered by label in byte order, with the number of devices using it.
Result<std::vector<InventoryCredentialRecord>> inventory_list_credentials(
    const ApplicationHandle& app);

// A credential for a stored password, labelled with the trimmed label. Its id is the label's
// slug, or the slug with "-2" up to "-1000" when that is taken; the reserved ids are never
// given out. No secret is stored yet.
Result<InventoryCredentialRecord> credential_create(const std::string& label,
                                                    const ApplicationHandle& app);

// Renames the credential (built-in ones too); the id stays.
Status credential_update_label(const std::string& credential_id, const std::string& label,
                               const ApplicationHandle& app);

// Deletes a credential that no device uses, and its stored login with it. The login goes
// first: when it cannot be removed (a locked keyring) the credential stays and the command
// answers why, so that a credential created later under the same id can never pick up the
// old login.
Status credential_delete_unused(const std::string& credential_id, const ApplicationHandle& app);

CommandRows credential_command_rows();

}  // namespace halvion
