// The persistent settings of the app_settings table, and the database's clock.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr char kCloudBackendUrlSettingKey[] = "cloud.backend_url";

// The back end used until the user stores another one: https, host only, no trailing "/".
inline constexpr char kDefaultCloudBackendUrl[] = "https://cloud.halvion.example";

// Creates the setting or replaces its value.
Status upsert_setting(SqliteConnection& connection, std::string_view key, std::string_view value);

// The stored `cloud.backend_url` exactly as stored (an empty text included), or the
// built-in default when none is stored.
Result<std::string> read_cloud_backend_url(SqliteConnection& connection);

// The current UTC time by SQLite's clock, as "2024-01-02T03:04:05.678Z" (24 characters).
Result<std::string> database_now_timestamp(SqliteConnection& connection);

}  // namespace halvion
