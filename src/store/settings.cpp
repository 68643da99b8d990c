/*
 * Reads and writes app_settings and asks SQLite for the time. The helpers in the unnamed namespace
 * return plain errors, and the public functions pass them through with_inventory_db_error, so the
 * prefix is added once, whether preparing or reading failed.
 */
#include "store/settings.h"

#include "store/db_error.h"
#include "store/row_query.h"
#include "store/value_lookups.h"

namespace halvion {

namespace {

Result<std::string> backend_url(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   connection.prepare("SELECT value FROM app_settings WHERE key = ?1"));
  ASSIGN_OR_RETURN(std::optional<std::string> stored,
                   optional_row(query_single_text_param(statement, {kCloudBackendUrlSettingKey})));
  // Only a missing row gives the default; a stored empty text is a row and is returned as it is.
  if (!stored) return std::string(kDefaultCloudBackendUrl);
  return std::move(*stored);
}

Result<std::string> now_timestamp(SqliteConnection& connection) {
  // %f gives the seconds with three decimals, and the Z is a literal, since 'now' is in UTC.
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   connection.prepare("SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')"));
  return query_single_text(statement).to_result();
}

}  // namespace

Status upsert_setting(SqliteConnection& connection, std::string_view key, std::string_view value) {
  RETURN_IF_ERROR(with_inventory_db_error(
      execute_sql(connection,
                  "INSERT INTO app_settings (key, value) VALUES (?1, ?2) "
                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                  {key, value})));
  return ok_status();
}

Result<std::string> read_cloud_backend_url(SqliteConnection& connection) {
  return with_inventory_db_error(backend_url(connection));
}

Result<std::string> database_now_timestamp(SqliteConnection& connection) {
  return with_inventory_db_error(now_timestamp(connection));
}

}  // namespace halvion
