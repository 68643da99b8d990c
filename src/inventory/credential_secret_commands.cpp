/*
 * Stores, deletes and reports a credential's SSH login, with the credential's row in the database
 * and the login behind app.credentials(). Each command passes ensure_credential_row before it
 * touches the secret store, and a failing step returns at once, so no later step runs. The answer
 * is a status read after the change, not one assumed from it.
 */
#include "inventory/credential_secret_commands.h"

#include <string_view>

#include "inventory/credential_existence.h"
#include "inventory/credential_manager.h"
#include "inventory/ssh_credential_secret.h"
#include "store/inventory_database.h"

namespace halvion {
namespace {

// The secret commands open the database only to see that the credential exists.
Status ensure_credential_row(const ApplicationHandle& app, std::string_view credential_id) {
  // The connection is a local of this helper, so it is gone before the caller turns to the secret
  // store.
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return credential_ensure_exists(connection, credential_id);
}

}  // namespace

Result<CredentialSecretStatus> credential_store_secret(std::string credential_id,
                                                       std::string username,
                                                       SecretString password, std::uint16_t port,
                                                       const ApplicationHandle& app) {
  RETURN_IF_ERROR(ensure_credential_row(app, credential_id));
  // Comes before the write, so that a refused login, such as one with port 0, leaves an already
  // stored one as it was.
  RETURN_IF_ERROR(check_ssh_login_to_store(credential_id, username, password.view(), port));
  RETURN_IF_ERROR(ssh_credential_secret_write(
      app.credentials(), credential_id, username, password.view(), port));
  // The write is given a view into this buffer, so the wipe has to come after it; nothing below
  // needs the password.
  password.wipe();
  return ssh_credential_secret_status(app.credentials(), credential_id);
}

Result<CredentialSecretStatus> credential_remove_secret(std::string credential_id,
                                                        const ApplicationHandle& app) {
  RETURN_IF_ERROR(ensure_credential_row(app, credential_id));
  RETURN_IF_ERROR(credential_manager_delete_secret(app.credentials(),
                                                   ssh_credential_secret_target(credential_id)));
  return ssh_credential_secret_status(app.credentials(), credential_id);
}

Result<CredentialSecretStatus> credential_secret_status(std::string credential_id,
                                                        const ApplicationHandle& app) {
  RETURN_IF_ERROR(ensure_credential_row(app, credential_id));
  return ssh_credential_secret_status(app.credentials(), credential_id);
}

CommandRows credential_secret_command_rows() {
  CommandRows rows;
  // The arguments are named in the order of the function's parameters, with app_param last for the
  // ApplicationHandle.
  rows.push_back(sync_command("credential_store_secret", credential_store_secret,
                              arg<std::string>("credentialId"), arg<std::string>("username"),
                              arg<SecretString>("password"), arg<std::uint16_t>("port"),
                              app_param));
  rows.push_back(sync_command("credential_remove_secret", credential_remove_secret,
                              arg<std::string>("credentialId"), app_param));
  rows.push_back(sync_command("credential_secret_status", credential_secret_status,
                              arg<std::string>("credentialId"), app_param));
  return rows;
}

}  // namespace halvion
