#include "store/settings.h"

#include "store/db_error.h"

namespace halvion {

namespace {

Status upsert(SqliteConnection& connection, std::string_view key, std::string_view value) {
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   connection.prepare("INSERT INTO app_settings (key, value) VALUES (?1, ?2) "
                                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
  RETURN_IF_ERROR(statement.bind_text(1, key));
  RETURN_IF_ERROR(statement.bind_text(2, value));
  RETURN_IF_ERROR(statement.execute());
  return ok_status();
}

Result<std::string> backend_url(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   connection.prepare("SELECT value FROM app_settings WHERE key = ?1"));
  RETURN_IF_ERROR(statement.bind_text(1, kCloudBackendUrlSettingKey));
  ASSIGN_OR_RETURN(const bool has_row, statement.step());
  if (!has_row) return std::string(kDefaultCloudBackendUrl);
  return statement.column_text(0);
}

Result<std::string> now_timestamp(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   connection.prepare("SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')"));
  ASSIGN_OR_RETURN(const bool has_row, statement.step());
  if (!has_row) return make_error("Query returned no rows");
  return statement.column_text(0);
}

}  // namespace

Status upsert_setting(SqliteConnection& connection, std::string_view key, std::string_view value) {
  return with_inventory_db_error(upsert(connection, key, value));
}

Result<std::string> read_cloud_backend_url(SqliteConnection& connection) {
  return with_inventory_db_error(backend_url(connection));
}

Result<std::string> database_now_timestamp(SqliteConnection& connection) {
  return with_inventory_db_error(now_timestamp(connection));
}

}  // namespace halvion
