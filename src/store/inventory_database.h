// The inventory database: one SQLite file in the application data directory, opened by
// each command for itself and closed when the command drops the connection. Every open
// makes sure the file is set up (schema_upgrade.h); for a file already set up that is one
// read of its stamp.
#pragma once

#include "base/result.h"
#include "platform/app_paths.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr char kInventoryDatabaseFileName[] = "ferrow-inventory.sqlite3";

// Read-write, create if missing, URI file names, no per-connection mutex (0x8046).
inline constexpr int kInventoryOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// How long a statement waits for another connection's lock before "database is locked".
inline constexpr int kInventoryBusyTimeoutMs = 5000;

// Resolves the data directory, creates it (mode 0700) and the file (mode 0600) when
// missing, opens the file and runs ensure_inventory_schema. Failures, in step order:
// "Could not resolve app data directory: {e}", "Could not create app data directory: {e}",
// "Inventory database error: {e}".
Result<SqliteConnection> open_inventory_database(const AppPathResolver& paths);

}  // namespace halvion
