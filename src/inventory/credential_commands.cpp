/*
 * Answers the page's credential commands with SQL on the inventory database, which each command
 * opens for itself, so no connection is shared between calls. Creating looks for a free id and
 * inserts the row inside one write transaction. Renaming is a single UPDATE whose row count tells
 * whether the id exists. Deleting runs its checks in order, then removes the keyring entry and
 * last the row. The table at the end ties the command names to these functions.
 */
#include "inventory/credential_commands.h"

#include <cstdint>
#include <string_view>

#include "app/free_identifier.h"
#include "app/slug.h"
#include "base/unicode_text.h"
#include "inventory/credential_existence.h"
#include "inventory/credential_manager.h"
#include "inventory/ssh_credential_secret.h"
#include "store/credential_rows.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "store/value_lookups.h"

namespace halvion {
namespace {

constexpr char kCredentialNameRequired[] = "Credential name is required.";

// The lambda answers whether a candidate is taken. Call this inside the write transaction that
// inserts the row, since the answer holds only as long as no one else can write.
Result<std::string> free_credential_id(SqliteConnection& connection, std::string_view label) {
  return find_free_identifier(
      slugify_id(label),
      [&connection](const std::string& candidate) -> Result<bool> {
        // Reserved ids count as taken even when the table has no row for them: "Lab Nokia" gets
        // "lab-nokia-2".
        if (is_builtin_credential_id(candidate)) return true;  // skipped without a query
        return credential_exists(connection, candidate);
      },
      "Could not generate a unique credential id.");
}

// COUNT(*) yields one row even when nothing matches, so an unused credential gives 0 and not a
// missing row.
Result<std::int64_t> devices_using(SqliteConnection& connection, std::string_view credential_id) {
  auto statement = connection.prepare("SELECT COUNT(*) FROM devices WHERE credential_id = ?1");
  if (!statement.ok()) return inventory_db_error(std::move(statement).take_error());
  return with_inventory_db_error(query_single_integer(*statement, {credential_id}).to_result());
}

}  // namespace

Result<std::vector<InventoryCredentialRecord>> inventory_list_credentials(
    const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return with_inventory_db_error(collect_credential_list_rows(connection));
}

Result<InventoryCredentialRecord> credential_create(const std::string& label,
                                                    const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  const std::string trimmed(trim_unicode_whitespace(label));
  // A blank label is refused before an id is sought, so no credential is created without a name. A
  // label such as "#!?" passes and gets the id "device".
  if (trimmed.empty()) return make_error(kCredentialNameRequired);
  // The write lock before the search, so that two programs creating the same label cannot
  // both find one id free.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(SqlTransaction::begin(connection, TransactionMode::immediate)));
  ASSIGN_OR_RETURN(const std::string id, free_credential_id(connection, trimmed));
  // The answer is filled in here and not read back after the insert. The use count and can_delete
  // are no columns of the INSERT; they are set as for a credential that no device has.
  InventoryCredentialRecord created;
  created.id = id;
  created.label = trimmed;
  created.auth_type = "stored-password";
  // Built from the id alone, so that deletion can build the same target again without reading this
  // column: "core" gives "Ferrow/ssh/core".
  created.secret_ref = ssh_credential_secret_target(id);
  created.source = "user";
  created.used_count = 0;
  created.can_delete = true;
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      {created.id, created.label, created.auth_type, created.secret_ref, created.source})));
  // The record goes out only after the commit, so a failed commit answers an error and not an id
  // that was never stored.
  RETURN_IF_ERROR(with_inventory_db_error(transaction.commit()));
  return created;
}

Status credential_update_label(const std::string& credential_id, const std::string& label,
                               const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // A view is enough, since the caller's label lives until the UPDATE is done.
  const std::string_view trimmed = trim_unicode_whitespace(label);
  if (trimmed.empty()) return make_error(kCredentialNameRequired);
  ASSIGN_OR_RETURN(const std::int64_t changed,
                   with_inventory_db_error(execute_sql(
                       connection,
                       "UPDATE credentials SET label = ?1, updated_at = CURRENT_TIMESTAMP "
                       "WHERE id = ?2",
                       {trimmed, credential_id})));
  // The row count stands in for an existence query. SQLite counts a matched row even when its
  // label stays the same, so renaming to the current name succeeds.
  if (changed == 0) return make_error(kCredentialNotFound);
  return ok_status();
}

Status credential_delete_unused(const std::string& credential_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // Comes before the lookup, so that a reserved id without a row, such as "lab-nokia", gets this
  // answer and not "Credential not found."
  if (is_builtin_credential_id(credential_id)) {
    return make_error("Built-in credentials cannot be deleted.");
  }
  RETURN_IF_ERROR(credential_ensure_exists(connection, credential_id));
  ASSIGN_OR_RETURN(const std::int64_t users, devices_using(connection, credential_id));
  if (users > 0) {
    return make_error("Credential is assigned to " + std::to_string(users) +
                      " device(s). Clear those assignments before deleting it.");
  }
  // A missing entry passes, so a credential that never had a login can be deleted. If the DELETE
  // below fails, the row stays without its login, and a second attempt gets past this step.
  RETURN_IF_ERROR(credential_manager_delete_secret(app.credentials(),
                                                   ssh_credential_secret_target(credential_id)));
  RETURN_IF_ERROR(with_inventory_db_error(
      execute_sql(connection, "DELETE FROM credentials WHERE id = ?1", {credential_id})));
  return ok_status();
}

// The names given to arg are the JSON keys the page must send, listed in the order of the
// function's parameters, with the application handle last.
CommandRows credential_command_rows() {
  CommandRows rows;
  rows.push_back(
      sync_command("inventory_list_credentials", inventory_list_credentials, app_param));
  rows.push_back(
      sync_command("credential_create", credential_create, arg<std::string>("label"), app_param));
  rows.push_back(sync_command("credential_update_label", credential_update_label,
                              arg<std::string>("credentialId"), arg<std::string>("label"),
                              app_param));
  rows.push_back(sync_command("credential_delete_unused", credential_delete_unused,
                              arg<std::string>("credentialId"), app_param));
  return rows;
}

}  // namespace halvion
