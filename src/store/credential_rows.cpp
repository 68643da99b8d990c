/*
 * Lists the credentials with the number of devices using each, and derives from that count and the
 * built-in ids whether one may be deleted.
 */
#include "store/credential_rows.h"

namespace halvion {

bool is_builtin_credential_id(std::string_view id) {
  return id == "ask-at-connect" || id == "lab-nokia";
}

// Reads by position, so the indexes 0 to 5 must follow the SELECT list below. A failing column
// ends the mapping with its error.
Result<InventoryCredentialRecord> map_credential_list_row(const SqliteStatement& row) {
  InventoryCredentialRecord credential;
  ASSIGN_OR_RETURN(credential.id, row.column_text(0));
  ASSIGN_OR_RETURN(credential.label, row.column_text(1));
  ASSIGN_OR_RETURN(credential.auth_type, row.column_text(2));
  ASSIGN_OR_RETURN(credential.secret_ref, row.column_text(3));
  ASSIGN_OR_RETURN(credential.source, row.column_text(4));
  ASSIGN_OR_RETURN(credential.used_count, row.column_int64(5));
  credential.can_delete = credential.used_count == 0 && !is_builtin_credential_id(credential.id);
  return credential;
}

Result<std::vector<InventoryCredentialRecord>> collect_credential_list_rows(
    SqliteConnection& connection) {
  // The LEFT JOIN keeps unused credentials. COUNT(d.id) skips their NULL device and gives 0, where
  // COUNT(*) would give 1 and block deletion.
  return collect_rows_sql(
      connection,
      "SELECT c.id, c.label, c.auth_type, c.secret_ref, c.source, COUNT(d.id) AS used_count "
      "FROM credentials c LEFT JOIN devices d ON d.credential_id = c.id "
      "GROUP BY c.id, c.label, c.auth_type, c.secret_ref, c.source "
      "ORDER BY c.label ASC",
      {}, map_credential_list_row);
}

}  // namespace halvion
